#!/usr/bin/env perl
# Sorts one target's sources into unity batches of at most <size> files, so
# that no two files of a batch define the same name at file scope: a unity
# unit is one translation unit, where two files' anonymous-namespace helpers,
# constants, fixtures, namespace aliases or macros of one name would collide.
# A file goes into the first batch that has room and none of its names; the
# order of the list decides, so the batches are the same on every machine.
#
# The names are read the way the sources are formatted (clang-format keeps
# declarations at file and namespace scope at column 0): classes, structs,
# enums, aliases, macros, and the name before the first bracket or '=' of a
# declaration; member definitions (Foo::bar) are not names of the file.
# A file whose lookups others' names could change compiles alone: one with a
# using-directive for a namespace of its own (notificationjson) and one that
# defines a macro for the headers it includes.
# Usage: unity_groups.pl <size> <list file> <out file>
#   list file: one source per line; out file: "<batch> <source>" per line,
#   the batch "alone" for a file that compiles alone.
use strict;
use warnings;

my ($size, $list, $out) = @ARGV;
die "usage: $0 <size> <list file> <out file>\n" unless defined $out && $size =~ /\A[1-9]\d*\z/;

# Macro-like calls at column 0 that declare nothing a second file could clash with.
my %not_a_name = map { $_ => 1 } qw(
    TEST TEST_F TEST_P TYPED_TEST TYPED_TEST_SUITE INSTANTIATE_TEST_SUITE_P
    Q_DECLARE_METATYPE Q_LOGGING_CATEGORY Q_GLOBAL_STATIC static_assert
    namespace template return if for while switch else using extern
    operator const constexpr static inline class struct enum union typename
    Q_INIT_RESOURCE Q_IMPORT_PLUGIN
    void bool char int long short unsigned signed float double auto);

my %shared_namespace = map { $_ => 1 } qw(
    orvat orvat::test orvat::e2e orvat::bench orvat::standin std::chrono_literals
    std::literals testing);

# The project's root, for includes written from it ("app/models/x.h").
my $root = $0 =~ m{\A(.*)/cmake/[^/]+\z} ? $1 : '.';
my %includes_of;    # file => its quoted includes, as written
my %provided_by;    # header => names it and the headers it includes declare

# The names the project's headers included by <file> declare at file scope: a
# file's own helper of one of these names hides or clashes with the header's
# in a unit that holds both.
sub provided_names {
    my ($file) = @_;
    my %names;
    my @todo = ($file);
    my %seen = ($file => 1);
    while (my $current = shift @todo) {
        (my $dir = $current) =~ s{/[^/]*\z}{};
        for my $include (@{ $includes_of{$current} || [] }) {
            my ($header) = grep { -f } ("$root/$include", "$dir/$include");
            next unless defined $header && !$seen{$header}++;
            $provided_by{$header} //= [grep { $_ ne '*' } names_of($header)];
            $names{$_} = 1 for @{ $provided_by{$header} };
            push @todo, $header;
        }
    }
    return keys %names;
}

sub names_of {
    my ($file) = @_;
    open my $in, '<', $file or return ();
    my %names;
    my $in_comment = 0;
    my $defined = 0;
    while (my $line = <$in>) {
        if ($in_comment) {
            next unless $line =~ s{\A.*?\*/}{};
            $in_comment = 0;
        }
        $line =~ s{/\*.*?\*/}{}g;
        if ($line =~ s{/\*.*}{}) {
            $in_comment = 1;
        }
        $line =~ s{//.*}{};
        # Template arguments hold no declared name, and may hold a function type.
        1 while $line =~ s/<[^<>]*>//g;
        $line =~ s/\Atemplate\s*(?=\S)//;
        if ($line =~ /\A\s*using\s+namespace\s+([\w:]+)\s*;/) {
            # A using-directive, even in a function, meets the names of every
            # other file in the unit (the ones after it, at file scope): past
            # the ones most files share, the file compiles alone.
            return ('*') unless $shared_namespace{$1};
        } elsif ($line =~ /\A#\s*define\s+(\w+)/) {
            $names{$1} = 1;
            $defined = 1;
        } elsif ($line =~ /\A#\s*include\b/) {
            # A macro set for the headers after it (ZX_USE_UTF8) is lost on a
            # header an earlier file of the unit included already.
            return ('*') if $defined;
            push @{ $includes_of{$file} }, $1 if $line =~ /\A#\s*include\s*"([^"]+)"/;
        } elsif ($line =~ /\Anamespace\s+(\w+)\s*=/ || $line =~ /\Ausing\s+(\w+)\s*=/) {
            $names{$1} = 1;
        } elsif ($line =~ /\A(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)/) {
            $names{$1} = 1;
        } elsif ($line =~ /\A[A-Za-z_]/ && $line !~ /\A(?:namespace|using|template|return|typedef)\b/) {
            # The declared name: the first word followed by '(', '=', '[', '{' or ';'.
            next unless $line =~ /((?:::)?\s*\b\w+)\s*[(=\[{;]/;
            my $word = $1;
            next if $word =~ /::/;
            $word =~ s/\s+//g;
            # Overloads count as one name: default arguments and conversions
            # make two files' overloads ambiguous.
            $names{$word} = 1 unless $not_a_name{$word};
        }
    }
    close $in;
    return keys %names;
}

open my $list_in, '<', $list or die "$list: $!\n";
chomp(my @files = grep { /\S/ } <$list_in>);
close $list_in;

my @batches;    # each: { count => n, names => {...}, provided => {...} }
my @lines;
for my $file (@files) {
    my @names = names_of($file);
    if (@names == 1 && $names[0] eq '*') {
        push @lines, "alone $file\n";
        next;
    }
    my %own = map { $_ => 1 } @names;
    my @provided = grep { !$own{$_} } provided_names($file);
    my $chosen;
    for my $i (0 .. $#batches) {
        my $batch = $batches[$i];
        next if $batch->{count} >= $size;
        next if grep { $batch->{names}{$_} || $batch->{provided}{$_} } @names;
        next if grep { $batch->{names}{$_} } @provided;
        $chosen = $i;
        last;
    }
    unless (defined $chosen) {
        push @batches, { count => 0, names => {}, provided => {} };
        $chosen = $#batches;
    }
    $batches[$chosen]{count}++;
    $batches[$chosen]{names}{$_} = 1 for @names;
    $batches[$chosen]{provided}{$_} = 1 for @provided;
    push @lines, "$chosen $file\n";
}

open my $out_fh, '>', $out or die "$out: $!\n";
print $out_fh @lines;
close $out_fh;
