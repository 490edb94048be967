#!/usr/bin/perl
# The demo server's log reader: writes DIR/server.log from what the server logs.
#   pg-log.pl DIR SOURCE SIZE KEEP ENTRY USER-BUDGET LOGIN-BUDGET USERS-BUDGET [HOUR-SECONDS]
# SOURCE is the server's log collector's folder (log_destination 'jsonlog'): one JSON object a
# line, whose fields ("user", "dbname", "pid", ...) no name a client sends can split or forge. The
# files there are read in name order, each removed once read and a newer one is there; where the
# reading stands is kept in DIR/log-reader.pos, so a reader started again goes on from there.
# Standard input is the server's output before its collector starts (and the collector's own
# complaints): the server's own lines, kept as they come.
# A record is written as "timestamp [pid] user@database SEVERITY:  message" with its detail, hint,
# context and statement on lines of their own; every byte a client chose (a name, a database, a
# statement) is written escaped, so each line begins with the server's timestamp or a tab. A
# name that is not plain (letters, digits, "_", ".", "-") is written quoted ("…"), so a blank or
# an "@" in it cannot pass for another name.
# An entry (a record, or a line of standard input with the tab-led lines after it) keeps at most
# ENTRY bytes: the line where it passes them is cut there, at a character's boundary, and marked;
# the rest is left out. Each entry is counted in one bucket an hour: a signed-in session's under
# its user (USER-BUDGET each, USERS-BUDGET all users together), a login attempt's (a client's
# lines before the server knows its role, whatever name it asked for) in one bucket of LOGIN-BUDGET,
# the lines of the server's workers for sessions and whatever a process wrote to its standard
# error beside the records in one of USER-BUDGET; the server's own processes are not counted. Past
# its budget a bucket's entries are left out, said once, and counted when the hour ends, so what
# anyone has the server write cannot push the earlier lines out of the kept files.
# server.log moves to server.log.1 (that to .2, ...) before an entry once it holds SIZE bytes;
# KEEP files are kept in all. Ends when its standard input does, after the records written before.
use strict;
use warnings;
use Fcntl qw(O_WRONLY O_APPEND O_CREAT O_NOFOLLOW O_RDONLY O_NONBLOCK SEEK_SET);
use POSIX qw(strftime);

my ($dir, $source, $size, $keep, $entry_bound, $budget, $login_budget, $all_budget, $hour_len) = @ARGV;
die "usage: pg-log.pl DIR SOURCE SIZE KEEP ENTRY USER-BUDGET LOGIN-BUDGET USERS-BUDGET [HOUR-SECONDS]\n"
  unless defined $all_budget;
# The length of the budgets' hour (shorter only in the reader's own tests).
$hour_len ||= 3600;
umask 077;
my $log = "$dir/server.log";
my $posfile = "$dir/log-reader.pos";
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

# A text a client may have chosen, on one line: control bytes, DEL and the backslash escaped.
sub escaped {
  my ($text) = @_;
  $text =~ s/([\\\x00-\x1f\x7f])/sprintf('\\x%02x', ord $1)/ge;
  return $text;
}

# A name as the log writes it: bare when plain, else quoted with its quotes and controls escaped.
sub name_text {
  my ($name) = @_;
  return $name if $name =~ /^[A-Za-z0-9_.\-\x80-\xff]+$/;
  my $text = escaped($name);
  $text =~ s/"/\\"/g;
  return "\"$text\"";
}

# --- Buckets: the bytes each spent this hour, the bytes left out, and whether that was said.
# Each user's bucket has USER-BUDGET.
my %bucket_budget = (' all' => $all_budget, 'login' => $login_budget, 'other' => $budget);
sub budget_of { $bucket_budget{$_[0]} // $budget }
my (%spent, %withheld);
my $hour = int(time / $hour_len);

# What a bucket is called in the log's own lines.
sub bucket_text {
  my ($key) = @_;
  return "user " . name_text(substr($key, 5)) . "'s lines" if $key =~ /^user:/;
  return "the login attempts' lines" if $key eq 'login';
  return "the lines of the server's workers for sessions and of standard error" if $key eq 'other';
  return "the users' lines together";
}

sub new_hour {
  my $now = int(time / $hour_len);
  return if $now == $hour;
  $hour = $now;
  for my $key (sort keys %withheld) {
    out(stamp() . " [log] $withheld{$key} bytes of " . bucket_text($key)
        . " were left out in the last hour (more than " . budget_of($key) . " bytes)\n");
  }
  %spent = ();
  %withheld = ();
}

# The buckets an entry is counted in; the first whose hour is spent leaves it out (said once).
sub spent_bucket {
  my (@keys) = @_;
  for my $key (@keys) {
    next if ($spent{$key} // 0) < budget_of($key);
    if (!exists $withheld{$key}) {
      out(stamp() . " [log] " . bucket_text($key) . " had the server write more than " . budget_of($key)
          . " bytes this hour: they are left out until the hour ends\n");
      $withheld{$key} = 0;
    }
    return $key;
  }
  return '';
}

# --- Entries. The current entry's buckets, what it may still keep, and whether it is left out.
my @entry_keys;
my $entry_left = $entry_bound;
my $dropping = '';    # the rest of the entry is left out: ' cut', or the bucket whose hour is spent
my $part = '';        # the start of the current line not yet written

sub begin_entry {
  my (@keys) = @_;
  new_hour();
  rotate() if $written >= $size;
  $dropping = spent_bucket(@keys);
  @entry_keys = @keys;
  $entry_left = $entry_bound;
  $part = '';
}

# The longest start of TEXT of at most N bytes that ends at a character's boundary.
sub utf8_prefix {
  my ($text, $n) = @_;
  return $text if length $text <= $n;
  my $cut = $n;
  # Back over continuation bytes to the character's lead byte, which starts the cut-off part.
  $cut-- while $cut > 0 && (ord(substr($text, $cut, 1)) & 0xC0) == 0x80;
  return substr($text, 0, $cut);
}

sub spend {
  my ($n) = @_;
  $entry_left -= $n;
  $spent{$_} += $n for @entry_keys;
}

# TEXT of the current entry's current line, NL whether the line ends with it.
sub take {
  my ($text, $nl) = @_;
  if ($dropping) {
    # A spent bucket's entry is counted; a cut one is not.
    $withheld{$dropping} += length($text) + $nl if exists $withheld{$dropping};
    return;
  }
  $part .= $text;
  if (length($part) + $nl > $entry_left) {
    # Past the entry's bound: what fits is written now, marked, and the rest left out.
    my $kept = utf8_prefix($part, $entry_left > 0 ? $entry_left : 0);
    my $mark = " [cut: the entry is longer than $entry_bound bytes]\n";
    out($kept . $mark);
    spend(length($kept) + length($mark));
    $dropping = ' cut';
    $part = '';
    return;
  }
  if ($nl) {
    out($part . "\n");
    spend(length($part) + 1);
    $part = '';
  }
}

# --- The collector's records.
# The fields of one record: a flat JSON object of strings and numbers, as the server writes it.
# A record longer than what is read of it ends early: the fields read so far are kept.
sub json_string {
  my ($s) = @_;
  $s =~ s{\\(?:u([0-9a-fA-F]{4})|(.))}{
    defined $1 ? (hex($1) < 0x80 ? chr(hex $1) : do { my $c = chr(hex $1); utf8::encode($c); $c })
               : ($2 eq 'n' ? "\n" : $2 eq 't' ? "\t" : $2 eq 'r' ? "\r" : $2 eq 'b' ? "\b"
                  : $2 eq 'f' ? "\f" : $2)
  }ge;
  return $s;
}

sub record_fields {
  my ($line) = @_;
  my %f;
  return undef unless $line =~ /\G\{/gc;
  while ($line =~ /\G"((?:[^"\\]++|\\.)*+)":(?:"((?:[^"\\]++|\\.)*+)"|([^,}"]*))[,}]/gcs) {
    $f{$1} = defined $2 ? json_string($2) : $3;
  }
  # A record cut short: its last string read up to where the text ends.
  if ($line =~ /\G"((?:[^"\\]++|\\.)*+)":"((?:[^"\\]++|\\.)*+)\\?$/gcs) {
    $f{$1} = json_string($2);
  }
  return exists $f{timestamp} ? \%f : undef;
}

# The server's own processes, whose lines are not counted (none of them acts for a client).
my %server_own = map { $_ => 1 } ('postmaster', 'checkpointer', 'background writer', 'walwriter',
  'startup', 'archiver', 'autovacuum launcher', 'logical replication launcher', 'logger');

# The buckets of a record: a signed-in session's user (and all users'), a login attempt's (a
# client before the server knows its role: no name yet, or still authenticating), the server's
# workers for sessions; none for the server's own processes.
sub record_keys {
  my ($f) = @_;
  my $type = $f->{backend_type} // '';
  my $user = $f->{user} // '';
  my $ps = $f->{ps} // '';
  return () if $server_own{$type} && $user eq '';
  if ($type eq 'client backend' || $user ne '') {
    return ('login') if $user eq '' || $ps eq '' || $ps eq 'authentication';
    return ("user:$user", ' all');
  }
  return ('other');
}

sub record {
  my ($line) = @_;
  my $f = record_fields($line);
  if (!$f) {
    begin_entry('other');
    take(stamp() . " [log] a record of the collector could not be read: " . escaped(substr($line, 0, 200)), 1);
    return;
  }
  begin_entry(record_keys($f));
  my $prefix = escaped($f->{timestamp}) . " [" . escaped($f->{pid} // '') . "] ";
  $prefix .= name_text($f->{user} // '') . "@" . name_text($f->{dbname} // '') . " "
    if exists $f->{user} || exists $f->{dbname};
  for my $field (['message', $f->{error_severity} // 'LOG'], ['detail', 'DETAIL'], ['hint', 'HINT'],
                 ['context', 'CONTEXT'], ['statement', 'STATEMENT']) {
    my ($key, $label) = @$field;
    next unless defined $f->{$key};
    # The field's own lines after its first are tab-led, as the server's text log has them.
    my @lines = split /\n/, $f->{$key}, -1;
    my $head = shift @lines;
    take($prefix . escaped($label) . ":  " . escaped($head), 1);
    take("\t" . escaped($_), 1) for @lines;
    last if $dropping;
  }
}

# A line a process wrote to its standard error beside the collector's records.
sub stderr_line {
  my ($line) = @_;
  begin_entry('other');
  take(stamp() . " [stderr] " . escaped($line), 1);
}

# --- Following the collector's folder: two streams, its records (".json") and what the
# processes wrote to their standard error (".log"), each a series of files by name. A file read to
# its end with a newer one of its stream beside it is done (the collector writes only to its
# newest files) and removed.
my $LINE_MAX = 64 * 1024;    # what is read of one line; a record is never near it but by a client's text
my %streams = map { $_ => { kind => $_, name => '', off => 0, fh => undef, pending => '', skip => 0 } }
  ('json', 'log');

sub stream_files {
  my ($kind) = @_;
  opendir(my $d, $source) or return ();
  my @names = sort grep { /\.\Q$kind\E$/ && !-l "$source/$_" && -f "$source/$_" } readdir $d;
  closedir $d;
  return @names;
}

sub save_pos {
  my $tmp = "$posfile.tmp";
  unlink $tmp;
  sysopen(my $p, $tmp, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600) or return;
  print $p "$_ $streams{$_}{name} $streams{$_}{off}\n" for grep { $streams{$_}{name} ne '' } sort keys %streams;
  close $p;
  rename $tmp, $posfile;
}

sub open_stream {
  my ($s, $name, $off) = @_;
  close $s->{fh} if $s->{fh};
  @$s{qw(name off fh pending skip)} = ($name, $off, undef, '', 0);
  sysopen(my $in, "$source/$name", O_RDONLY | O_NOFOLLOW | O_NONBLOCK) or return 0;
  sysseek($in, $off, SEEK_SET);
  $s->{fh} = $in;
  return 1;
}

# Reads what the stream's file holds now; whether anything was read. A line not yet complete is
# read again next time, unless it is past what is kept of one; AT_END: the file is done, its last
# line is taken as it stands.
sub read_stream {
  my ($s, $at_end) = @_;
  return 0 unless $s->{fh};
  my $any = 0;
  my $buf;
  while (1) {
    my $n = sysread($s->{fh}, $buf, 65536);
    last unless $n;
    $any = 1;
    my $pos = 0;
    while ($pos < length $buf) {
      my $end = index($buf, "\n", $pos);
      my $piece = $end < 0 ? substr($buf, $pos) : substr($buf, $pos, $end - $pos);
      if (!$s->{skip}) {
        my $room = $LINE_MAX - length $s->{pending};
        $s->{pending} .= length($piece) > $room ? substr($piece, 0, $room) : $piece;
        $s->{skip} = 1 if length($piece) > $room;
      }
      last if $end < 0;
      one_line($s->{kind}, $s->{pending});
      @$s{qw(pending skip)} = ('', 0);
      $pos = $end + 1;
    }
    $s->{off} += $n;
  }
  if ($at_end && ($s->{pending} ne '' || $s->{skip})) {
    one_line($s->{kind}, $s->{pending});
    @$s{qw(pending skip)} = ('', 0);
  } elsif (!$s->{skip} && $s->{pending} ne '') {
    $s->{off} -= length $s->{pending};
    sysseek($s->{fh}, $s->{off}, SEEK_SET);
    $s->{pending} = '';
  }
  return $any;
}

sub one_line {
  my ($kind, $line) = @_;
  if ($kind eq 'json') { record($line) } else { stderr_line($line) }
}

my $pos_read = 0;
sub follow {
  if (!$pos_read) {
    $pos_read = 1;
    if (open(my $p, '<', $posfile)) {
      while (my $l = <$p>) {
        next unless $l =~ /^(json|log) (\S+) (\d+)$/ && $streams{$1};
        open_stream($streams{$1}, $2, $3) if -f "$source/$2";
      }
      close $p;
    }
  }
  my $any = 0;
  for my $s (map { $streams{$_} } sort keys %streams) {
    while (1) {
      my @files = stream_files($s->{kind});
      if ($s->{name} eq '' || !$s->{fh}) {
        last unless @files;
        open_stream($s, $files[0], 0) or last;
      }
      $any |= read_stream($s, 0);
      my ($next) = grep { $_ gt $s->{name} } @files;
      last unless defined $next;
      # A newer file is there: what this one still holds is the last it gets.
      $any |= read_stream($s, 1);
      unlink "$source/$s->{name}";
      $any = 1;
      open_stream($s, $next, 0) or last;
    }
  }
  save_pos() if $any;
}

# --- Standard input: the server's own lines before its collector starts.
my $in_line = '';
my $in_open = 0;
sub input {
  my ($buf) = @_;
  my $pos = 0;
  while ($pos < length $buf) {
    my $end = index($buf, "\n", $pos);
    my $piece = $end < 0 ? substr($buf, $pos) : substr($buf, $pos, $end - $pos);
    if (!$in_open) {
      $in_open = 1;
      begin_entry() unless substr($piece, 0, 1) eq "\t";
    }
    take($piece, $end < 0 ? 0 : 1);
    last if $end < 0;
    $in_open = 0;
    $pos = $end + 1;
  }
}

open_log();
binmode STDIN;
my $buf;
my $rin = '';
vec($rin, fileno(STDIN), 1) = 1;
while (1) {
  my $ready = select(my $rout = $rin, undef, undef, 0.1);
  if ($ready > 0) {
    my $n = sysread(STDIN, $buf, 65536);
    die "pg-log: read: $!\n" unless defined $n;
    last if $n == 0;
    # A record interleaves with a line of standard input only between entries.
    input($buf);
  }
  next if $in_open;
  follow() if -d $source;
  # An hour that ended says at once what it left out.
  new_hour();
}
# What the collector wrote before the server ended.
follow() if -d $source;
