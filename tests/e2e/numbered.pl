#!/usr/bin/perl
# Numbered datagrams for the load tests: each payload is "TAG NNNNN " followed by bytes
# that depend on its number (40,000 to 60,000 of them, every byte value from 0x20 to
# 0xFF, no NUL and no line break), so that a clip pasted whole can be checked byte for
# byte and put in its place in the sending order.
#
#   numbered.pl send HOST PORT RATE FROM TAG COUNT [FROM2 TAG2 EVERY]
#       sends COUNT payloads from address FROM, RATE a second at most (0: as fast as it
#       can); with FROM2, one payload of TAG2 from FROM2 first and then after every EVERY
#       of the first kind
#   numbered.pl check FILE [TOTAL]
#       FILE holds pasted clips, one a line: each must be its number's payload exactly,
#       the numbers of each tag must rise, and there must be TOTAL of them; prints the
#       counts per tag
use strict;
use warnings;
use IO::Socket::INET;

my $pattern = join '', map { chr } 0x20 .. 0xFF;
$pattern x= 300;

sub payload {
  my ($tag, $n) = @_;
  my $length = 40000 + ($n * 7919) % 20000;
  return sprintf('%s %05d ', $tag, $n) . substr($pattern, $n % 224, $length);
}

sub sender {
  my ($host, $port, $from) = @_;
  my $socket = IO::Socket::INET->new(Proto => 'udp', LocalAddr => $from, PeerAddr => "$host:$port")
    or die "no socket from $from: $!\n";
  return $socket;
}

sub send_all {
  my ($host, $port, $rate, $from, $tag, $count, $from2, $tag2, $every) = @_;
  my $main = sender($host, $port, $from);
  my $other = $from2 ? sender($host, $port, $from2) : undef;
  my ($sent, $sent2) = (0, 0);
  for my $n (1 .. $count) {
    if ($other && ($n - 1) % $every == 0) {
      $other->send(payload($tag2, ++$sent2));    # a full socket buffer drops it quietly
    }
    $main->send(payload($tag, $n)) and ++$sent;
    select(undef, undef, undef, 1 / $rate) if $rate > 0;
  }
  print "sent $sent datagrams of $tag" . ($other ? " and $sent2 of $tag2" : '') . "\n";
}

sub check {
  my ($file, $want) = @_;
  open my $in, '<:raw', $file or die "$file: $!\n";
  my (%last, %count);
  while (my $clip = <$in>) {
    chomp $clip;
    my ($tag, $n) = $clip =~ /^(\S+) (\d{5}) / or die "line $.: not a numbered clip\n";
    $clip eq payload($tag, $n + 0) or die "line $.: $tag $n is not its payload byte for byte\n";
    !defined $last{$tag} || $n > $last{$tag} or die "line $.: $tag $n after $tag $last{$tag}\n";
    $last{$tag} = $n;
    ++$count{$tag};
  }
  my $total = 0;
  $total += $_ for values %count;
  !defined $want || $total == $want or die "$total clips, not $want\n";
  print "$total clips in order, each byte for byte:", (map { " $count{$_} $_" } sort keys %count), "\n";
}

my $command = shift // '';
if ($command eq 'send' && (@ARGV == 6 || @ARGV == 9)) {
  send_all(@ARGV);
} elsif ($command eq 'check' && (@ARGV == 1 || @ARGV == 2)) {
  check(@ARGV);
} else {
  die "usage: numbered.pl send HOST PORT RATE FROM TAG COUNT [FROM2 TAG2 EVERY] | check FILE [TOTAL]\n";
}
