#!/bin/sh
# ctest's timing_diagram_reads_a_real_trace: a traced one-byte upload to the
# simulated device, drawn to a scratch file.
#   timing-diagram-reads-a-trace.sh WORKDIR LPTSEND PYTHON TIMING-DIAGRAM
mkdir -p "$1" && cd "$1" && printf A > a.bin &&
  LPTSEND_PORT=sim LPTSEND_TRACE=trace.vcd "$2" a.bin </dev/null >/dev/null &&
  "$3" "$4" --trace trace.vcd --output timing.svg && grep -q 0xA0 timing.svg &&
  echo "the diagram was drawn"
