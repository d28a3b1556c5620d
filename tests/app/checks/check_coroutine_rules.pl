#!/usr/bin/env perl
# Checks C++ sources against the coroutine rules of docs/architecture.md; GCC 12
# miscompiles the shapes they forbid:
#   capturing-coroutine-lambda     a lambda with captures whose body is a coroutine
#   braced-temporary-in-co_await   a braced temporary inside a co_await expression
#   capturing-lambda-in-co_await   a capturing lambda built inside a co_await
#                                  expression (its closure is such a temporary)
#   coroutine-reference-parameter  a coroutine (function or lambda) taking a
#                                  parameter by reference
# Usage: check_coroutine_rules.pl <file or directory>...
# Prints one line per violation (file:line: rule: detail); exits 1 if any.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SourceText qw(line_of read_stripped sources_of);

my %NOT_A_FUNCTION = map { $_ => 1 } qw(if for while switch catch return sizeof decltype alignof
    alignas requires noexcept static_assert co_await co_return co_yield throw new delete else do);

my @violations;

my %PAIR = ('(' => ')', '[' => ']', '{' => '}');
my %OPENER = reverse %PAIR;

# The offset of the bracket matching the one at $at, or -1.
sub match_back {
    my ($text, $at) = @_;
    my ($close, $open, $depth) = (substr($text, $at, 1), $OPENER{substr($text, $at, 1)}, 0);
    for (my $i = $at; $i >= 0; --$i) {
        my $ch = substr($text, $i, 1);
        if    ($ch eq $close) { ++$depth; }
        elsif ($ch eq $open)  { return $i if --$depth == 0; }
    }
    return -1;
}

sub match_forward {
    my ($text, $at) = @_;
    my ($open, $close, $depth) = (substr($text, $at, 1), $PAIR{substr($text, $at, 1)}, 0);
    for (my $i = $at; $i < length $text; ++$i) {
        my $ch = substr($text, $i, 1);
        if    ($ch eq $open)  { ++$depth; }
        elsif ($ch eq $close) { return $i if --$depth == 0; }
    }
    return length($text) - 1;
}

# The text before a body's `{` without what may stand between a parameter list
# and the body: specifiers, a reference qualifier, a trailing return type.
sub strip_specifiers {
    my ($before) = @_;
    while (1) {
        my $was = length $before;
        $before =~ s/\s+\z//;
        $before =~ s/\b(?:const|volatile|mutable|constexpr|consteval|override|final|noexcept)\z//;
        $before =~ s/&&?\z//;
        $before = substr($before, 0, $-[0]) if $before =~ /\bnoexcept\s*\([^()]*\)\z/;
        $before = substr($before, 0, $-[0]) if $before =~ /->[^;{}()]*\z/;
        return $before if length($before) == $was;
    }
}

# A `[` that opens a lambda, not a subscript or an attribute.
sub lambda_introducer {
    my ($text, $lb) = @_;
    return 0 if substr($text, $lb + 1, 1) eq '[';
    my $prev = substr($text, $lb > 40 ? $lb - 40 : 0, $lb > 40 ? 40 : $lb);
    $prev =~ s/\s+\z//;
    return 1 if $prev =~ /\b(?:return|co_return|co_await|co_yield|case)\z/;
    return 0 if $prev =~ /[\w\)\]]\z/;
    return 1;
}

# What the `{` at $brace opens: a lambda or function body, or undef.
sub classify_brace {
    my ($text, $brace) = @_;
    my $start = $brace > 300 ? $brace - 300 : 0;
    my $before = strip_specifiers(substr($text, $start, $brace - $start));
    return undef if $before eq '';
    my $last = substr($before, -1);
    if ($last eq ']') { # a lambda without a parameter list: [captures] {
        return undef if $before =~ /\]\]\z/;
        my $close = $start + length($before) - 1;
        my $open = match_back($text, $close);
        return undef if $open < 0 || !lambda_introducer($text, $open);
        return { kind => 'lambda', captures => substr($text, $open + 1, $close - $open - 1),
                 params => '', at => $close };
    }
    return undef unless $last eq ')';
    my $close = $start + length($before) - 1;
    my $open = match_back($text, $close);
    return undef if $open < 0;
    my $params = substr($text, $open + 1, $close - $open - 1);
    my $hstart = $open > 200 ? $open - 200 : 0;
    my $head = substr($text, $hstart, $open - $hstart);
    $head =~ s/\s+\z//;
    $head =~ s/\]\s*<[^<>;{}()]*>\z/]/; # a template lambda
    if ($head =~ /\]\z/) {
        my $rb = $hstart + length($head) - 1;
        my $lb = match_back($text, $rb);
        return undef if $lb < 0 || !lambda_introducer($text, $lb);
        return { kind => 'lambda', captures => substr($text, $lb + 1, $rb - $lb - 1),
                 params => $params, at => $open };
    }
    if ($head =~ /\boperator\s*(?:\(\s*\)|[^\s\w(]+|co_await)\z/) {
        return { kind => 'function', name => 'operator', params => $params, at => $open };
    }
    $head =~ s/<[^<>;{}()]*>\z//;
    return undef unless $head =~ /(\w+)\z/;
    my $name = $1;
    return undef if $NOT_A_FUNCTION{$name} || $name =~ /^\d/;
    # A member initialiser list also ends in `name(args)`; the body after it is
    # a constructor's, which is never a coroutine.
    return { kind => 'function', name => $name, params => $params, at => $open };
}

sub split_top_level {
    my ($s) = @_;
    my @parts;
    my ($cur, $depth) = ('', 0);
    for my $ch (split //, $s) {
        if    ($ch =~ /[(<\[{]/) { ++$depth; }
        elsif ($ch =~ /[)>\]}]/) { --$depth; }
        if ($ch eq ',' && $depth == 0) { push @parts, $cur; $cur = ''; next; }
        $cur .= $ch;
    }
    push @parts, $cur if $cur =~ /\S/;
    return @parts;
}

# `&` or `&&` outside brackets in a parameter's declaration: by reference.
sub by_reference {
    my ($param) = @_;
    $param =~ s/=.*\z//s; # default argument
    my $depth = 0;
    for my $ch (split //, $param) {
        if    ($ch =~ /[(<\[{]/) { ++$depth; }
        elsif ($ch =~ /[)>\]}]/) { --$depth; }
        elsif ($ch eq '&' && $depth == 0) { return 1; }
    }
    return 0;
}

sub shown { my ($s) = @_; $s =~ s/\s+/ /g; $s =~ s/^ | $//g; return $s; }

sub check_file {
    my ($file) = @_;
    my $text = read_stripped($file);

    my @bodies;
    while ($text =~ /\{/g) {
        my $brace = $-[0];
        my $body = classify_brace($text, $brace) or next;
        $body->{open} = $brace;
        $body->{close} = match_forward($text, $brace);
        push @bodies, $body;
    }

    # A coroutine keyword makes the innermost body around it a coroutine.
    my %coroutine;
    while ($text =~ /\b(?:co_await|co_return|co_yield)\b/g) {
        my $at = $-[0];
        next if substr($text, $at > 20 ? $at - 20 : 0, $at > 20 ? 20 : $at) =~ /\boperator\s*\z/;
        my $innermost;
        for my $body (@bodies) {
            next unless $body->{open} < $at && $at < $body->{close};
            $innermost = $body if !$innermost || $body->{open} > $innermost->{open};
        }
        $coroutine{$innermost} = $innermost if $innermost;
    }
    for my $body (sort { $a->{open} <=> $b->{open} } values %coroutine) {
        my $line = line_of($text, $body->{at});
        my $what = $body->{kind} eq 'lambda' ? 'coroutine lambda' : "coroutine $body->{name}";
        if ($body->{kind} eq 'lambda' && $body->{captures} =~ /\S/) {
            push @violations, "$file:$line: capturing-coroutine-lambda: [" . shown($body->{captures})
                . "]; use a free or static coroutine function taking its inputs by value";
        }
        for my $param (split_top_level($body->{params})) {
            push @violations, "$file:$line: coroutine-reference-parameter: $what takes '"
                . shown($param) . "'; take it by value" if by_reference($param);
        }
    }

    # co_await expressions holding a braced temporary.
    while ($text =~ /\bco_await\b/g) {
        my ($from, $at) = ($-[0], $+[0]);
        next if substr($text, $from > 20 ? $from - 20 : 0, $from > 20 ? 20 : $from) =~ /\boperator\s*\z/;
        my $depth = 0;
        for (my $i = $at; $i < length $text; ++$i) {
            my $ch = substr($text, $i, 1);
            if ($ch eq '(' || $ch eq '[') { ++$depth; next; }
            if ($ch eq ')' || $ch eq ']') { last if --$depth < 0; next; }
            last if $depth == 0 && ($ch eq ';' || $ch eq ',' || $ch eq '}');
            next unless $ch eq '{';
            my $lambda = classify_brace($text, $i);
            if ($lambda && $lambda->{kind} eq 'lambda') {
                # Its closure is a temporary too, one with a destructor once it captures.
                if ($lambda->{captures} =~ /\S/) {
                    push @violations, "$file:" . line_of($text, $i) . ": capturing-lambda-in-co_await: '"
                        . shown(substr($text, $from, $i - $from + 1))
                        . "...'; name the lambda before the co_await";
                    last;
                }
                $i = match_forward($text, $i);
                next;
            }
            push @violations, "$file:" . line_of($text, $i) . ": braced-temporary-in-co_await: '"
                . shown(substr($text, $from, $i - $from + 1))
                . "...'; name the temporary before the co_await";
            last;
        }
        pos($text) = $at;
    }
}

my @files = sources_of(@ARGV);
die "usage: $0 <file or directory>...\n" unless @files;
check_file($_) for @files;
print "$_\n" for @violations;
exit(@violations ? 1 : 0);
