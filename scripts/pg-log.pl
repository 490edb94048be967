#!/usr/bin/perl
# The demo server's log reader: the server's output on standard input, into DIR/server.log.
#   pg-log.pl DIR SIZE KEEP ENTRY USER-BUDGET USERS-BUDGET
# Each line is written the moment it is complete (nothing waits for more to come). An entry (a
# line and the lines after it that begin with a tab, which the server puts before every line of
# a text it quotes) keeps at most ENTRY bytes: the line where it passes them is cut there, at a
# character's boundary, and marked; the rest of the entry is left out. The lines of one database
# user ("user@database" after the process id, log_line_prefix '%m [%p] %q%u@%d ') take at most
# USER-BUDGET bytes an hour, and the lines that name any user USERS-BUDGET together (a failed
# login names the user it asked for, whatever name that is): past either, those entries are left
# out, said once, and counted when the hour ends, so what users have the server write cannot push
# the earlier lines out of the kept files. server.log moves to server.log.1 (that to .2, ...) before an entry once it holds SIZE
# bytes; KEEP files are kept in all. Ends when its input does.
use strict;
use warnings;
use Fcntl qw(O_WRONLY O_APPEND O_CREAT O_NOFOLLOW);
use POSIX qw(strftime);

my ($dir, $size, $keep, $entry_bound, $budget, $all_budget) = @ARGV;
die "usage: pg-log.pl DIR SIZE KEEP ENTRY USER-BUDGET USERS-BUDGET\n" unless defined $all_budget;
# The key under which the lines of every user together are counted (no user name holds a blank).
my $ALL = ' all';
umask 077;
my $log = "$dir/server.log";
my $fh;
my $written = 0;

sub open_log {
  close $fh if $fh;
  sysopen($fh, $log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600) or die "pg-log: $log: $!\n";
  $written = -s $fh;
}

sub out {
  my ($text) = @_;
  my $off = 0;
  while ($off < length $text) {
    my $n = syswrite($fh, $text, length($text) - $off, $off);
    die "pg-log: write: $!\n" unless defined $n;
    $off += $n;
  }
  $written += length $text;
}

sub rotate {
  for (my $i = $keep - 1; $i > 1; $i--) {
    rename "$log." . ($i - 1), "$log.$i" if -f "$log." . ($i - 1);
  }
  rename $log, "$log.1" if $keep > 1;
  unlink $log if $keep <= 1;
  open_log();
}

sub stamp { strftime('%Y-%m-%d %H:%M:%S UTC', gmtime) }

# Per user: bytes this hour, bytes left out, and whether the leaving out was said.
my (%spent, %withheld);
my $hour = int(time / 3600);
sub new_hour {
  my $now = int(time / 3600);
  return if $now == $hour;
  $hour = $now;
  for my $user (sort keys %withheld) {
    out(stamp() . ($user eq $ALL
                   ? " [log] $withheld{$user} bytes of the users' lines were left out in the last hour (more than $all_budget bytes together)\n"
                   : " [log] $withheld{$user} bytes of user \"$user\"'s lines were left out in the last hour (more than $budget bytes)\n"));
  }
  %spent = ();
  %withheld = ();
}

# The current line (at most what its entry may still keep, plus one byte) and the entry's state.
my $line = '';
my $entry_user = '';
my $entry_left = $entry_bound;
my $dropping = 0;    # the rest of the entry is left out: ' cut', or the key whose hour is spent
my $line_open = 0;   # a line has begun and not ended

# The longest start of TEXT of at most N bytes that ends at a character's boundary.
sub utf8_prefix {
  my ($text, $n) = @_;
  return $text if length $text <= $n;
  my $cut = $n;
  # Back over continuation bytes to the character's lead byte, which starts the cut-off part.
  $cut-- while $cut > 0 && (ord(substr($text, $cut, 1)) & 0xC0) == 0x80;
  return substr($text, 0, $cut);
}

# A line begins with TEXT (enough of it to see its prefix): a new entry unless it begins with a tab.
sub begin_line {
  my ($text) = @_;
  $line_open = 1;
  return if substr($text, 0, 1) eq "\t";
  new_hour();
  rotate() if $written >= $size;
  $dropping = 0;
  $entry_left = $entry_bound;
  $entry_user = $text =~ /^\S+ \S+ \S+ \[\d+\] (\S*?)@\S* / ? $1 : '';
  return if $entry_user eq '';
  if (($spent{$entry_user} // 0) >= $budget) {
    if (!exists $withheld{$entry_user}) {
      out(stamp() . " [log] user \"$entry_user\" had the server write more than $budget bytes this hour:"
          . " his lines are left out until the hour ends\n");
      $withheld{$entry_user} = 0;
    }
    $dropping = $entry_user;
  } elsif (($spent{$ALL} // 0) >= $all_budget) {
    if (!exists $withheld{$ALL}) {
      out(stamp() . " [log] the users had the server write more than $all_budget bytes this hour together:"
          . " the lines that name a user are left out until the hour ends\n");
      $withheld{$ALL} = 0;
    }
    $dropping = $ALL;
  }
}

sub spend {
  my ($n) = @_;
  $entry_left -= $n;
  return if $entry_user eq '';
  $spent{$entry_user} += $n;
  $spent{$ALL} += $n;
}

# TEXT of the current line, NL whether the line ends with it.
sub take {
  my ($text, $nl) = @_;
  if ($dropping) {
    # A withheld user's (or all users') entry is counted; a cut one is not.
    $withheld{$dropping} += length($text) + $nl if exists $withheld{$dropping};
    return;
  }
  $line .= $text;
  if (length($line) + $nl > $entry_left) {
    # Past the entry's bound: what fits is written now, marked, and the rest left out.
    my $kept = utf8_prefix($line, $entry_left > 0 ? $entry_left : 0);
    my $mark = " [cut: the entry is longer than $entry_bound bytes]\n";
    out($kept . $mark);
    spend(length($kept) + length($mark));
    $dropping = ' cut';
    $line = '';
    return;
  }
  if ($nl) {
    out($line . "\n");
    spend(length($line) + 1);
    $line = '';
  }
}

open_log();
binmode STDIN;
my $buf;
while (1) {
  my $n = sysread(STDIN, $buf, 65536);
  die "pg-log: read: $!\n" unless defined $n;
  last if $n == 0;
  my $pos = 0;
  while ($pos < length $buf) {
    my $end = index($buf, "\n", $pos);
    my $piece = $end < 0 ? substr($buf, $pos) : substr($buf, $pos, $end - $pos);
    # A line's start is judged on its first bytes: a start split between two reads waits for
    # the rest (a prefix is short).
    if (!$line_open) {
      if ($end < 0 && length($line) + length($piece) < 256) {
        $line .= $piece;
        last;
      }
      my $start = $line . $piece;
      $line = '';
      begin_line($start);
      $piece = $start;
    }
    take($piece, $end < 0 ? 0 : 1);
    if ($end < 0) {
      last;
    }
    $line_open = 0;
    $pos = $end + 1;
  }
}
out($line . "\n") if $line ne '' && !$dropping;
