#!/bin/sh
# compare.sh <capture a> <capture b>: every file of either folder compared
# byte for byte, a printed page with its creation date masked (the PDF
# writer stamps the time of printing). Lists the files that differ or are
# missing on one side, then the counts; exit status 1 when any differs.
a=$1
b=$2
total=0
same=0
for name in $( (ls "$a"; ls "$b") | sort -u); do
  total=$((total + 1))
  if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
    echo "only in one: $name"
    continue
  fi
  case $name in
    *.pdf)
      ta=$(mktemp); tb=$(mktemp)
      LC_ALL=C sed 's/CreationDate (D:[0-9]*Z)/CreationDate ()/' "$a/$name" > "$ta"
      LC_ALL=C sed 's/CreationDate (D:[0-9]*Z)/CreationDate ()/' "$b/$name" > "$tb"
      if cmp -s "$ta" "$tb"; then same=$((same + 1)); else echo "differs: $name"; fi
      rm -f "$ta" "$tb"
      ;;
    *)
      if cmp -s "$a/$name" "$b/$name"; then same=$((same + 1)); else echo "differs: $name"; fi
      ;;
  esac
done
echo "compared $total, identical $same"
[ "$total" -eq "$same" ]
