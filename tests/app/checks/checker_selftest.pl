#!/usr/bin/env perl
# Shows that a source checker catches each of its rules: every line of a
# snippet marked "// expect: <rule>" must be reported with that rule, and
# nothing else may be (allowed_shapes.snippet holds the shapes the rules
# allow). Usage: checker_selftest.pl <checker> <snippet dir>
use strict;
use warnings;

my ($checker, $dir) = @ARGV;
die "usage: $0 <checker> <snippet dir>\n" unless $checker && $dir;
my @snippets = sort glob("$dir/*.snippet");
die "no snippets in $dir\n" unless @snippets;

my $failures = 0;
for my $snippet (@snippets) {
    my %expected;
    open(my $fh, '<', $snippet) or die "$snippet: $!\n";
    while (my $line = <$fh>) {
        $expected{"$.:$1"} = 1 if $line =~ m{//\s*expect:\s*([a-z_-]+)\s*$};
    }
    close $fh;

    my @output = `perl "$checker" "$snippet"`;
    my $status = $? >> 8;
    my %reported;
    for (@output) {
        $reported{"$1:$2"} = 1 if /^\Q$snippet\E:(\d+): ([a-z_-]+):/;
    }
    my @missed = grep { !$reported{$_} } sort keys %expected;
    my @extra = grep { !$expected{$_} } sort keys %reported;
    my $want_status = %expected ? 1 : 0;
    if (@missed || @extra || $status != $want_status) {
        ++$failures;
        print "FAIL $snippet\n";
        print "  not reported (line:rule): @missed\n" if @missed;
        print "  reported but not expected: @extra\n" if @extra;
        print "  exit status $status, expected $want_status\n" if $status != $want_status;
        print "  checker said:\n", map { "    $_" } @output;
    } else {
        printf "ok   %s (%d finding%s)\n", $snippet, scalar(keys %expected),
            keys %expected == 1 ? '' : 's';
    }
}
exit($failures ? 1 : 0);
