#!/usr/bin/perl
# Plain UDP peers for the receipt tests, each ending on its own within SECONDS:
#   listen ADDR PORT SECONDS OUT          an old receiver: records each datagram (hex, one
#                                         a line) into OUT and never answers
#   answer ADDR PORT FROM FORM SECONDS    takes datagrams at ADDR:PORT and answers each
#                                         request with a receipt of FORM (plain, badtag,
#                                         untagged: 45 bytes with a wrong tag, or 13) sent
#                                         from FROM (ADDR:PORT, or another address:port)
#   ask FROM TO PORT COUNT SECONDS [GAP]  sends COUNT requests from FROM (address:port)
#                                         to TO:PORT, one after another, each waiting for
#                                         its receipt at most SECONDS, GAP ms apart (a
#                                         receiver answers at most 16 a second); prints how
#                                         many were answered and the median time to the
#                                         receipt
use strict;
use warnings;
use IO::Socket::INET;
use IO::Select;
use Time::HiRes qw(time);

my $mode = shift // die "mode?\n";

sub request_id {
  my ($d) = @_;
  my $nul = index($d, "\0");
  return undef if $nul < 0;
  my $at = index($d, "\x05\x08\0\0\0", $nul);
  return $at < 0 ? undef : substr($d, $at + 5, 8);
}

if ($mode eq 'listen') {
  my ($addr, $port, $seconds, $out) = @ARGV;
  my $s = IO::Socket::INET->new(Proto => 'udp', LocalAddr => "$addr:$port") or die "bind: $!\n";
  my $sel = IO::Select->new($s);
  my $end = time + $seconds;
  open my $fh, '>>', $out or die;
  $fh->autoflush(1);
  print "listening\n";
  while ((my $left = $end - time) > 0) {
    next unless $sel->can_read($left);
    $s->recv(my $d, 65535);
    print $fh unpack('H*', $d), "\n";
  }
} elsif ($mode eq 'answer') {
  my ($addr, $port, $from, $form, $seconds) = @ARGV;
  my $s = IO::Socket::INET->new(Proto => 'udp', LocalAddr => "$addr:$port") or die "bind: $!\n";
  my $reply = $from eq "$addr:$port" ? $s
      : IO::Socket::INET->new(Proto => 'udp', LocalAddr => $from) or die "bind $from: $!\n";
  my $sel = IO::Select->new($s);
  my $end = time + $seconds;
  $| = 1;
  print "answering\n";
  while ((my $left = $end - time) > 0) {
    next unless $sel->can_read($left);
    my $peer = $s->recv(my $d, 65535);
    my $id = request_id($d) // next;
    my $receipt = "\0TSR1" . $id . ($form eq 'untagged' ? '' : $form eq 'badtag' ? "\0" x 32 : '');
    $reply->send($receipt, 0, $peer);
    print "answered a request from ", $s->peerhost // '?', "\n";
  }
} elsif ($mode eq 'ask') {
  my ($from, $to, $port, $count, $seconds, $gap) = @ARGV;
  my $s = IO::Socket::INET->new(Proto => 'udp', LocalAddr => $from) or die "bind: $!\n";
  my $dest = sockaddr_in($port, inet_aton($to));
  my $sel = IO::Select->new($s);
  my ($answered, @times) = (0);
  for my $n (1 .. $count) {
    select(undef, undef, undef, $gap / 1000) if $gap && $n > 1;
    my $id = pack('N2', int(rand(2**32)), $n);
    my $start = time;
    $s->send("ask $n\0TSX1\x05\x08\0\0\0$id", 0, $dest);
    my $end = $start + $seconds;
    while ((my $left = $end - time) > 0) {
      last unless $sel->can_read($left);
      $s->recv(my $d, 100);
      if ($d eq "\0TSR1$id") {
        ++$answered;
        push @times, (time - $start) * 1000;
        last;
      }
    }
  }
  @times = sort { $a <=> $b } @times;
  printf "%d of %d answered%s\n", $answered, $count,
    @times ? sprintf(", median %.2f ms, slowest %.2f ms", $times[$#times / 2], $times[-1]) : '';
  exit($answered ? 0 : 1);
} else {
  die "unknown mode $mode\n";
}
