#!/usr/bin/env bash
# Runs the demo job with the programs in $1: the bundled FutureNet and Plimo
# netlists of one circuit (data/blinker.net, data/blinker-plimo.net) and its
# ViewLogic sheets (data/blinker-vl.1, .2) become netlist files in
# build/demo; it says where they went and what they hold.
# The first is then merged into the inch template by ecomerge, and the
# blinker's board as a VKX interchange file (data/blinker.vkx) is read into
# a board by xchgimp, a small Protel board by protelimp and back into its
# file by protelback, a small Tango board by tangoimp, and the blinker's
# parts as a PDIF design
# (data/blinker.pdf, with the pad definitions data/blinker.vkd) by pdifimp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
out=$root/build/demo
mkdir -p "$out"
cd "$out" # a program's log, when it writes one, lands here

extract() {
  local program=$1 sample=$2 netlist=$out/$3 dump
  "$bin/$program" -b "$root/data/$sample" "$netlist"
  dump=$("$bin/vekdump" "$netlist")
  echo "$program: data/$sample -> $netlist"
  echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
    "$(grep -c '^conn ' <<<"$dump") pin references; see them with: $bin/vekdump $netlist"
}

extract futurenetimp blinker.net blinker.vkn
extract plimoimp blinker-plimo.net blinker-plimo.vkn

# The blinker drawn as two ViewLogic sheets: copied into the demo folder,
# so that the report lands beside them there.
cp "$root/data/blinker-vl.1" "$root/data/blinker-vl.2" "$out/"
"$bin/viewlogicimp" -b "$out/blinker-vl.1" "$out/blinker-vl.vkn" >/dev/null 2>&1
dump=$("$bin/vekdump" "$out/blinker-vl.vkn")
echo "viewlogicimp: data/blinker-vl.1, .2 -> $out/blinker-vl.vkn (report $out/blinker-vl.lis)"
echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
  "$(grep -c '^conn ' <<<"$dump") pin references; see them with: $bin/vekdump $out/blinker-vl.vkn"

# The engineering change: the FutureNet netlist merged into the inch
# template, with the bundled footprint library and a part file for the
# blinker's parts, both found from the demo folder.
{ cat "$root/data/korvel.ini"; printf '\n[LIBRARY]\nstandard.llb = %s\n' "$bin/standard.llb"; } \
  >"$out/korvel.ini"
cp "$root/data/blinker.prt" "$out/user.prt"
cp "$bin/inch.tpl" "$out/inch.tpl"
if "$bin/ecomerge" -b "$out/inch.tpl" "$out/blinker-eco" "$out/blinker.vkn" </dev/null 2>/dev/null; then
  echo "ecomerge: $out/blinker.vkn into inch.tpl -> board $out/blinker-eco.vek"
else
  echo "ecomerge: $out/blinker.vkn into inch.tpl: the change was not completed, nothing saved"
fi
echo "  listing $out/blinker-eco.LIS, error report $out/blinker-eco.ERR"

# The interchange file into a new board. A run without a template needs the
# strategy file std.sf to be found; the demo folder holds an empty one.
: >"$out/std.sf"
if "$bin/xchgimp" -b "$root/data/blinker.vkx" "$out/blinker-vkx.vek" 2>/dev/null; then
  dump=$("$bin/vekdump" "$out/blinker-vkx.vek")
  echo "xchgimp: data/blinker.vkx -> board $out/blinker-vkx.vek"
  echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
    "$(grep -c '^conn ' <<<"$dump") connections; see them with: $bin/vekdump $out/blinker-vkx.vek"
else
  echo "xchgimp: data/blinker.vkx: the board was not saved"
fi

# The PDIF design into a board made from the inch template, which the
# template dialog is answered with.
if "$bin/pdifimp" -b "$root/data/blinker.pdf" "$root/data/blinker.vkd" "$out/blinker-pdif.vek" \
  <<<"$bin/inch.tpl" 2>/dev/null; then
  dump=$("$bin/vekdump" "$out/blinker-pdif.vek")
  echo "pdifimp: data/blinker.pdf -> board $out/blinker-pdif.vek"
  echo "  $(grep -c '^thru ' <<<"$dump") padstacks, $(grep -c '^sym ' <<<"$dump") footprints;" \
    "see them with: $bin/vekdump $out/blinker-pdif.vek"
  # The board carried back into a copy of the design (the design stays).
  if "$bin/pdifback" -b "$out/blinker-pdif.vek" "$root/data/blinker.pdf" "$out/blinker-pdif.rou" \
    </dev/null 2>/dev/null; then
    echo "pdifback: $out/blinker-pdif.vek -> $out/blinker-pdif.rou"
  else
    echo "pdifback: $out/blinker-pdif.vek could not be carried back"
  fi
else
  echo "pdifimp: data/blinker.pdf: the board was not saved"
fi

# A Protel PCB file of version 4 (data/resistors.pcb: two resistors, their
# tracks and a net) extracted onto the inch template.
if "$bin/protelimp" -b "$root/data/resistors.pcb" "$out/resistors.vek" "$out/inch.tpl" \
  </dev/null 2>/dev/null; then
  dump=$("$bin/vekdump" "$out/resistors.vek")
  echo "protelimp: data/resistors.pcb -> board $out/resistors.vek"
  echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
    "$(grep -c '^conn ' <<<"$dump") connections, notes:" \
    "$(grep '^note ' <<<"$dump" | sed 's/.*text="\(.*\)"/\1/' | paste -sd, -)"
else
  echo "protelimp: data/resistors.pcb: the board was not saved"
fi

# A Tango PCB file (data/resistors-tango.pcb: two resistors in series, their
# nets and the line between them) extracted onto the inch template.
if "$bin/tangoimp" -b "$root/data/resistors-tango.pcb" "$out/resistors-tango.vek" \
  "$out/inch.tpl" </dev/null 2>/dev/null; then
  dump=$("$bin/vekdump" "$out/resistors-tango.vek")
  echo "tangoimp: data/resistors-tango.pcb -> board $out/resistors-tango.vek"
  echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
    "$(grep -c '^conn ' <<<"$dump") connections, notes:" \
    "$(grep '^note ' <<<"$dump" | sed 's/.*text="\(.*\)"/\1/' | paste -sd, -)"
else
  echo "tangoimp: data/resistors-tango.pcb: the board was not saved"
fi
# The Protel board carried back into its file by protelback; and the
# version 4 sample board of the shared folder, when it is there, extracted
# and carried back the same way.
protel_back() {
  local board=$1 source=$2 copy=$3
  if "$bin/protelback" -b "$board" "$source" "$copy" </dev/null 2>/dev/null; then
    echo "protelback: $board + $source -> $copy" \
      "($(grep -cx 'COMP' "$copy") components, $(grep -cx 'FT' "$copy") tracks," \
      "$(grep -cx 'FV' "$copy") vias, $(grep -cx 'NETDEF' "$copy") net definitions)"
  else
    echo "protelback: $board: nothing was written"
  fi
}
[ -f "$out/resistors.vek" ] && protel_back "$out/resistors.vek" "$root/data/resistors.pcb" \
  "$out/resistors.rou"
for samples in "$root/../shared/samples" /work/shared/samples; do
  sample=$samples/protel-v4-PRJ2.PCB
  [ -f "$sample" ] || continue
  if "$bin/protelimp" -b "$sample" "$out/prj2.vek" "$out/inch.tpl" </dev/null 2>/dev/null; then
    echo "protelimp: $sample -> board $out/prj2.vek"
    protel_back "$out/prj2.vek" "$sample" "$out/prj2.rou"
  fi
  break
done

# The Tango board copied back into its Tango file as a routes file.
if [ -f "$out/resistors-tango.vek" ]; then
  if "$bin/tangoback" -b "$out/resistors-tango.vek" "$root/data/resistors-tango.pcb" \
    "$out/resistors-tango.rou" </dev/null 2>/dev/null; then
    echo "tangoback: $out/resistors-tango.vek -> $out/resistors-tango.rou" \
      "($(grep -c . "$out/resistors-tango.rou") records)"
  else
    echo "tangoback: $out/resistors-tango.vek: no routes file was written"
  fi
fi

# The merged board written back out as VKX interchange text.
if [ -f "$out/blinker-eco.vek" ]; then
  if "$bin/xchgback" -b "$out/blinker-eco.vek" "$out/blinker-eco.vkx" 2>/dev/null; then
    echo "xchgback: $out/blinker-eco.vek -> $out/blinker-eco.vkx" \
      "($(grep -c '^(COMP ' "$out/blinker-eco.vkx") components," \
      "$(grep -c '^(Net ' "$out/blinker-eco.vkx") nets)"
  else
    echo "xchgback: $out/blinker-eco.vek could not be written as VKX"
  fi
fi

# The blinker as a PADS-PCB ASCII design, read onto the inch template.
if "$bin/padsimp" -b "$root/data/blinker-pads.asc" "$out/blinker-pads.vek" "$bin/inch.tpl" \
  2>/dev/null; then
  dump=$("$bin/vekdump" "$out/blinker-pads.vek")
  echo "padsimp: data/blinker-pads.asc -> board $out/blinker-pads.vek"
  echo "  $(grep -c '^comp ' <<<"$dump") components, $(grep -c '^net ' <<<"$dump") nets," \
    "$(grep -c '^conn ' <<<"$dump") connections; see them with: $bin/vekdump $out/blinker-pads.vek"
else
  echo "padsimp: data/blinker-pads.asc: the board was not saved"
fi

# That board carried back into a copy of its PADS file.
if [ -f "$out/blinker-pads.vek" ]; then
  if "$bin/padsback" -b "$out/blinker-pads.vek" "$root/data/blinker-pads.asc" \
    "$out/blinker-pads.rou" 2>/dev/null; then
    echo "padsback: $out/blinker-pads.vek -> $out/blinker-pads.rou" \
      "($(grep -c '^\*SIGNAL\*' "$out/blinker-pads.rou") signals routed)"
  else
    echo "padsback: $out/blinker-pads.vek could not be carried back"
  fi
fi

# That VKX file read back into a board, which holds what the merged one did.
objects() { "$bin/vekdump" "$1" | grep -cE '^(comp|net|conn|obs|text) '; }
if [ -f "$out/blinker-eco.vkx" ] &&
  "$bin/xchgimp" -b "$out/blinker-eco.vkx" "$out/blinker-back.vek" 2>/dev/null; then
  echo "xchgimp: $out/blinker-eco.vkx -> board $out/blinker-back.vek" \
    "($(objects "$out/blinker-back.vek") objects; the merged board holds $(objects "$out/blinker-eco.vek"))"
fi

# The CadStar design file into a board on the inch template, and the board
# carried back into a copy of the design file: unchanged, the copy is the file.
if "$bin/cadstarimp" -b "$root/data/blinker.cdi" "$out/blinker-cdi.vek" "$bin/inch.tpl" 2>/dev/null; then
  echo "cadstarimp: data/blinker.cdi -> board $out/blinker-cdi.vek"
  if "$bin/cadstarback" -b "$out/blinker-cdi.vek" "$root/data/blinker.cdi" "$out/blinker-cdi.rou" \
    2>/dev/null; then
    if cmp -s "$root/data/blinker.cdi" "$out/blinker-cdi.rou"; then same="the same as"; else same="changed from"; fi
    echo "cadstarback: $out/blinker-cdi.vek -> $out/blinker-cdi.rou ($same data/blinker.cdi)"
  else
    echo "cadstarback: $out/blinker-cdi.vek could not be carried back"
  fi
else
  echo "cadstarimp: data/blinker.cdi: the board was not saved"
fi
