#!/bin/sh
# ctest's timing_diagram_draws_the_exchanges_asked_for: a 600-byte upload's
# trace drawn through several windows of exchanges; each picture must hold
# the texts given, and none of those given after "!".
#   timing-diagram-draws-windows.sh WORKDIR LPTSEND PYTHON TIMING-DIAGRAM
mkdir -p "$1" && cd "$1" && head -c 600 /dev/zero | tr '\0' U > u.bin &&
  LPTSEND_PORT=sim LPTSEND_TRACE=trace.vcd "$2" u.bin </dev/null >/dev/null || exit 1
python=$3 script=$4

# draws WINDOW TEXT...: the window drawn holds each TEXT, and no "!TEXT".
draws() {
  window=$1
  shift
  "$python" "$script" --trace trace.vcd --exchanges "$window" --output w.svg >out.txt ||
    { cat out.txt && exit 1 ; }
  for text
  do
    if [ "${text#!}" != "$text" ]
    then
      ! grep -qF -- "${text#!}" w.svg || { echo "$window: ${text#!} is drawn" && exit 1 ; }
    else
      grep -qF -- "$text" w.svg || { echo "$window: no $text" && exit 1 ; }
    fi
  done
}

draws 299:2 "Transfer of a file of 600 bytes in 601 exchanges (0 to 600): exchanges 299 and 300<" \
      "exchange 299: the byte at offset 299<" "exchange 300: the byte at offset 300<" \
      "PC sends 0x55 &#x27;U&#x27;, device answers 0x2B<" "!closing" "!exchange 298" "!exchange 301"
draws 599 "exchanges 599 and 600, the closing 0x00 last<" \
      "exchange 599: the byte at offset 599<" "exchange 600: the closing exchange<" \
      "PC sends 0x00, device answers 0x58<"
draws 254:3 "exchanges 254 to 256<" "exchange 256: the byte at offset 256<" \
      ">progress line<" "!closing"
draws 600:1 "exchange 600, the closing 0x00<" "exchange 600: the closing exchange<"
grep -q "1 handshake attempt and 601 transfer exchanges (a file of 600 bytes" out.txt &&
  echo "every window was drawn as asked"
