#!/bin/sh
# ctest's timing_diagram_refuses_other_files: a trace of another design with
# the same variable names (and picoseconds), lptsend's own binary and a trace
# cut inside its header are each refused with the reason, and nothing is
# drawn.
#   timing-diagram-refuses-other-files.sh WORKDIR LPTSEND PYTHON TIMING-DIAGRAM
# The VCD keywords start with "$", to be written as they are.
# shellcheck disable=SC2016
mkdir -p "$1" && cd "$1" && rm -f w.svg &&
  printf '%s\n' '$timescale 1ps $end' '$scope module cpu $end' \
    '$var wire 1 ! data_out $end' '$var wire 1 " clock $end' \
    '$var wire 8 # data [7:0] $end' '$var wire 1 $ data_in $end' \
    '$var wire 8 % status [7:0] $end' '$upscope $end' '$enddefinitions $end' \
    '#0' '0!' '0"' 'b00000000 #' '#10' '1"' 'b00000010 #' > other.vcd &&
  printf A > a.bin && LPTSEND_PORT=sim LPTSEND_TRACE=trace.vcd "$2" a.bin </dev/null >/dev/null &&
  head -c 300 trace.vcd > cut.vcd || exit 1
for file in other.vcd "$2" cut.vcd
do
  if "$3" "$4" --trace "$file" --output w.svg 2>err.txt
  then
    echo "$file was drawn" && exit 1
  fi
  cat err.txt
  grep -q "not an lptsend signal trace (LPTSEND_TRACE): " err.txt || exit 1
done
[ ! -e w.svg ] && echo "every other file was refused"
