#!/usr/bin/env bash
# check_completion.sh BASH_COMPLETION SCRIPT PROGRAM WORK: the completion SCRIPT, loaded after
# bash-completion, completes "-" to every option that PROGRAM --help lists, "--he" to --help
# alone, and a word that begins a file's name in WORK to that file. Skips (77) without
# bash-completion.
set -uo pipefail
library=$1 script=$2 program=$3 work=$4
[ -r "$library" ] || { echo "SKIP: $library is missing (bash-completion)"; exit 77; }
name=$(basename "$script")
dir="$work/completion-$name"
rm -rf "$dir" && mkdir -p "$dir/bin" && ln -s "$program" "$dir/bin/$name" && : > "$dir/sample-file.dat"

# Completes the words given (the last one the word under the cursor), as bash does on Tab.
complete_words() {
  (
    cd "$dir" || exit 1
    PATH="$dir/bin:$PATH" bash --norc --noprofile -c '
      source "$1"; source "$2"; shift 2
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      func=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      "$func" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' bash "$library" "$script" "$@"
  )
}

fail=0
options=$(complete_words "$name" - | sort -u)
# The long options of --help: the names that begin its indented lines, as "  -h, --help  ...".
from_help=$("$program" --help | grep -E '^ +-' | grep -oE '(^|[ ,])--[A-Za-z0-9][-A-Za-z0-9]*' |
  tr -d ' ,' | sort -u)
[ -n "$from_help" ] || { echo "$program --help lists no option"; exit 1; }
for o in $from_help; do
  grep -qxF -- "$o" <<< "$options" || grep -qxF -- "$o=" <<< "$options" ||
    { echo "\"$name -\" does not offer $o; it offers: $options"; fail=1; }
done
help=$(complete_words "$name" --he)
[ "$help" = "--help" ] || { echo "\"$name --he\" gives \"$help\", not --help"; fail=1; }
file=$(complete_words "$name" sample-f)
[ "$file" = "sample-file.dat" ] || { echo "\"$name sample-f\" gives \"$file\""; fail=1; }
[ $fail -eq 0 ] && echo "completion of $name: options and files offered"
exit $fail
