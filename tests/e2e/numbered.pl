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
#
# Mixed clips, for the soak: by its number a clip is short ANSI text, Unicode text (ANSI
# rendering, NUL and a UTF-8 record, as the program sends it), ANSI text near the size
# limit, Unicode text near the size limit, or ANSI text without a NUL (a plain process).
# ANSI bytes are 0x20 to 0x7E and 0xA0 to 0xFF, where code page 1252 and Unicode agree, so
# that every clip's Unicode text is known.
#
#   numbered.pl mixed-send HOST PORT RATE FROM TAG FIRST COUNT
#       sends mixed clips FIRST to FIRST + COUNT - 1 (RATE a second at most, 0: at once)
#   numbered.pl mixed-text TAG N
#       prints short text N (Unicode when N is odd) for a user to copy, without a newline
#       (clips of tag "hotkey" are such texts)
#   numbered.pl mixed-check FILE [TOTAL]
#       FILE holds lines "pasted TEXT" (TEXT as UTF-8, what the application read as
#       Unicode): each must be its clip's text exactly, the numbers of each tag must rise
#       and there must be TOTAL of them; prints the counts per tag and per kind
use strict;
use warnings;
use IO::Socket::INET;
use Encode qw(encode decode);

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

my $ansi_pattern = join '', map { chr } 0x20 .. 0x7E, 0xA0 .. 0xFF;
$ansi_pattern x= 400;
my $wide_pattern = "\x{394}\x{3A9}\x{3BB} \x{4F60}\x{597D} \x{1F600} \x{416}";
my @kinds = qw(ansi unicode ansi-limit unicode-limit nonul);

# The clip's text as Unicode characters, its kind, and its datagram's bytes.
sub mixed {
  my ($tag, $n) = @_;
  my $kind = $kinds[$n % @kinds];
  my $head = sprintf('%s %05d %s ', $tag, $n, $kind);
  my $ansi_text = sub { $head . substr($ansi_pattern, $n % 190, $_[0] - length $head) };
  if ($kind eq 'ansi' || $kind eq 'ansi-limit' || $kind eq 'nonul') {
    my $length = $kind eq 'ansi-limit' ? 65506 - ($n * 37) % 300 : 20 + ($n * 7919) % 3000;
    my $text = $ansi_text->($length);
    return ($text, $kind, encode('latin1', $text) . ($kind eq 'nonul' ? '' : "\0"));
  }
  # Unicode: about 4 bytes of datagram a wide character (one in ANSI, three or four in
  # UTF-8); near the limit the two forms fill all of 65,497 bytes but a few.
  my $count = $kind eq 'unicode-limit' ? 16000 + ($n * 13) % 60 : 10 + ($n * 7919) % 4000;
  my $text = $head . substr($wide_pattern x (1 + $count / length $wide_pattern), 0, $count);
  my $utf8 = encode('UTF-8', $text);
  (my $ansi = $text) =~ s/[^\x20-\x7E]/?/g;
  return ($text, $kind, $ansi . "\0TSX1" . pack('CV', 1, length $utf8) . $utf8);
}

sub mixed_send {
  my ($host, $port, $rate, $from, $tag, $first, $count) = @_;
  my $socket = sender($host, $port, $from);
  my $sent = 0;
  for my $n ($first .. $first + $count - 1) {
    my (undef, undef, $bytes) = mixed($tag, $n);
    length $bytes <= 65507 or die "$tag $n: " . length($bytes) . " bytes\n";
    $socket->send($bytes) and ++$sent;
    select(undef, undef, undef, 1 / $rate) if $rate > 0;
  }
  print "sent $sent mixed datagrams of $tag\n";
}

sub copied_text {
  my ($tag, $n) = @_;
  return sprintf('%s %05d %s', $tag, $n, $n % 2 ? "copied \x{394}\x{3A9} \x{4F60}\x{597D}" : "copied caf\x{E9}");
}

sub mixed_check {
  my ($file, $want) = @_;
  open my $in, '<:raw', $file or die "$file: $!\n";
  my (%last, %count, %kinds);
  while (my $line = <$in>) {
    chomp $line;
    my $clip = decode('UTF-8', $line =~ s/^pasted //r, Encode::FB_CROAK);
    my ($tag, $n) = $clip =~ /^(\S+) (\d{5}) / or die "line $.: not a numbered clip\n";
    my ($text, $kind) = $tag eq 'hotkey' ? (copied_text($tag, $n + 0), 'copied') : mixed($tag, $n + 0);
    $clip eq $text or die "line $.: $tag $n ($kind, " . length($clip) . ' of ' . length($text) .
      " characters) is not its text\n";
    !defined $last{$tag} || $n > $last{$tag} or die "line $.: $tag $n after $tag $last{$tag}\n";
    $last{$tag} = $n;
    ++$count{$tag};
    ++$kinds{$kind};
  }
  my $total = 0;
  $total += $_ for values %count;
  !defined $want || $total == $want or die "$total clips, not $want\n";
  print "$total clips in order, each exactly once and character for character:",
    (map { " $count{$_} $_" } sort keys %count), ' (', join(', ', map { "$kinds{$_} $_" } sort keys %kinds), ")\n";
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
} elsif ($command eq 'mixed-send' && @ARGV == 7) {
  mixed_send(@ARGV);
} elsif ($command eq 'mixed-text' && @ARGV == 2) {
  print encode('UTF-8', copied_text(@ARGV));
} elsif ($command eq 'mixed-check' && (@ARGV == 1 || @ARGV == 2)) {
  mixed_check(@ARGV);
} else {
  die "usage: numbered.pl send HOST PORT RATE FROM TAG COUNT [FROM2 TAG2 EVERY] | check FILE [TOTAL]\n" .
    "       | mixed-send HOST PORT RATE FROM TAG FIRST COUNT | mixed-text TAG N | mixed-check FILE [TOTAL]\n";
}
