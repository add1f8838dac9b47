#!/usr/bin/env bash
# Memory at rest: the real program shows a folder of one file, then one of 100,000 files, on
# an X display; once its CPU time has settled, its peak and current resident size are read
# from /proc, and the heavy libraries it has mapped are listed. pcmanfm-qt and Thunar, when
# installed, are measured the same way in the same run, and the figures are given as ratios
# to them. The limit: at rest on the one-file folder, Pathwick's peak at most 1.15x Thunar's
# (OVER marks a round past it). What Pathwick's resident memory on that folder is made of is
# given by mapping (libraries, heap, other anonymous memory) from its first round.
# usage: restbench.sh PATHWICK [PLUGINS_FOLDER]   (DISPLAY must be a private X server)
# PW_REST_ROUNDS (3), PW_REST_FOLDERS ("one many") and PW_REST_PEER (1; 0 leaves the peers
# out) make it shorter; it fails when Pathwick has a heavy library mapped at rest. PW_REST_ICONS=0
# measures the file list without its type icons (the classic look).
set -uo pipefail

pathwick=$(realpath "$1")
plugins=${2:-$(dirname "$pathwick")/plugins}
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-rest.XXXXXX")
pid=
wrapper=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  [[ -n $wrapper ]] && kill "$wrapper" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
# GIO's daemons and FUSE mount would outlive pcmanfm-qt's session bus: local files only.
export GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix GVFS_DISABLE_FUSE=1
# Under a bare X server GTK's OpenGL support maps Mesa's software renderer (some 50 MB) into
# Thunar; off, Thunar is measured at its leanest, the stricter comparison.
export GDK_GL=disable

# An installation that has run before, so no first-start messages.
mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
[[ ${PW_REST_ICONS:-1} == 0 ]] && printf 'ShowFileIcons=0\r\n' >"$work/inst/Config/Desktop.cfg"
cp "$pathwick" "$work/inst/Pathwick"
[[ -d $plugins ]] && cp -r "$plugins" "$work/inst/plugins"

mkdir -p "$work/one" "$work/many"
: >"$work/one/file000001.txt"
(cd "$work/many" && seq -f 'file%06g.txt' 1 100000 | xargs touch)

# Libraries that a file manager at rest should not need: the browser engine, the OpenGL
# driver and its compiler, media decoders. (Qt Multimedia's own library is linked and mapped;
# at rest it and what it pulls in hold under 3 MB, and it loads no back end until a file
# is played.)
heavy='libQt6WebEngine|libQt6Quick|libQt6Qml|libLLVM|swrast|_dri\.so|libGLX_mesa|libgallium|libgst|libavcodec|libavformat'

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits for a visible window of the process, then until its CPU time has not moved for a
# second (at most 60 s). Sets settled_ms: from `started` to the last CPU time seen moving.
settle() {
  local p=$1 last now still=0
  timeout 30 xdotool search --sync --onlyvisible --pid "$p" >/dev/null || return 1
  settled_ms=$(now_ms)
  last=$(cpu_ticks "$p")
  for ((i = 0; i < 600 && still < 10; i++)); do
    sleep 0.1
    now=$(cpu_ticks "$p") || return 1
    if [[ $now == "$last" ]]; then
      ((still++))
    else
      still=0
      settled_ms=$(now_ms)
    fi
    last=$now
  done
  settled_ms=$((settled_ms - started))
}

# measure NAME FOLDER COMMAND...: prints "NAME FOLDER hwm_kb rss_kb settled_ms heavy-libraries". Each
# program gets a session bus of its own where one can be started (pcmanfm-qt does not start
# without one).
measure() {
  local name=$1 folder=$2 comm
  comm=$(basename "$3")
  shift 2
  pid=
  started=$(now_ms)
  if ((with_bus)); then
    dbus-run-session -- "$@" >"$work/$name.log" 2>&1 &
    wrapper=$!
    for ((i = 0; i < 100; i++)); do
      sleep 0.05
      pid=$(pgrep -P "$wrapper" -x "${comm:0:15}" | head -n1)
      [[ -n $pid ]] && break
    done
  else
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$@" >"$work/$name.log" 2>&1 &
    wrapper=$!
    pid=$wrapper
  fi
  if [[ -z $pid ]] || ! settle "$pid"; then
    echo "$name: no settled window" >&2
    cat "$work/$name.log" >&2
    stop
    return 1
  fi
  local hwm rss libs
  [[ $name == pathwick && $folder == one && ! -s $work/smaps ]] && cp "/proc/$pid/smaps" "$work/smaps"
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  libs=$(awk '{print $6}' "/proc/$pid/maps" | grep -E "$heavy" | xargs -r -n1 basename | sort -u | tr '\n' ' ')
  stop
  echo "$name $folder $hwm $rss $settled_ms ${libs:-none}"
}

stop() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  for ((i = 0; i < 40; i++)); do
    kill -0 "$wrapper" 2>/dev/null || break
    sleep 0.05
  done
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  kill "$wrapper" 2>/dev/null
  wait "$wrapper" 2>/dev/null
  pid=
}

with_bus=0
command -v dbus-run-session >/dev/null && command -v pgrep >/dev/null && with_bus=1
have_peer=0
[[ ${PW_REST_PEER:-1} == 1 ]] && command -v pcmanfm-qt >/dev/null && ((with_bus)) && have_peer=1
have_thunar=0
[[ ${PW_REST_PEER:-1} == 1 ]] && command -v thunar >/dev/null && ((with_bus)) && have_thunar=1
rounds=${PW_REST_ROUNDS:-3}
echo "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores at the start"
folders=${PW_REST_FOLDERS:-one many}
results=$work/results
: >"$results"
for ((round = 1; round <= rounds; round++)); do
  for folder in $folders; do
    # Given a file, Pathwick opens its folder with the file current.
    line=$(measure pathwick "$folder" "$work/inst/Pathwick" "$work/$folder/file000001.txt") || exit 1
    echo "$round $line" >>"$results"
    if ((have_peer)); then
      # A fresh profile each time, so neither run finds the other's settings or thumbnails.
      rm -rf "$XDG_CONFIG_HOME/pcmanfm-qt" "${XDG_CACHE_HOME:?}"/*
      line=$(measure pcmanfm-qt "$folder" pcmanfm-qt --profile=bench "$work/$folder") || exit 1
      echo "$round $line" >>"$results"
    fi
    if ((have_thunar)); then
      rm -rf "$XDG_CONFIG_HOME/xfce4" "$XDG_CONFIG_HOME/Thunar" "${XDG_CACHE_HOME:?}"/*
      line=$(measure thunar "$folder" thunar "$work/$folder") || exit 1
      echo "$round $line" >>"$results"
    fi
  done
done

echo "round program folder VmHWM_MB VmRSS_MB settled_s heavy-libraries-mapped"
awk '{ libs = ""; for (i = 7; i <= NF; i++) libs = libs " " $i
       printf "%d %-11s %-5s %7.1f %7.1f %6.2f %s\n", $1, $2, $3, $4 / 1024, $5 / 1024, $6 / 1000, libs }' "$results"
# Pathwick's figures over each peer's in the same round. The settled time is the last moment
# its CPU time moved, found by polling every 0.1 s.
awk '{ key = $1 " " $3 }
     $2 == "pathwick" { hwm[key] = $4; rss[key] = $5; settled[key] = $6 }
     $2 != "pathwick" && (key in hwm) {
       over = ($2 == "thunar" && $3 == "one" && hwm[key] > 1.15 * $4) ? "  OVER (limit 1.15x thunar)" : ""
       printf "ratio round %d, folder %-5s: VmHWM %.2fx, VmRSS %.2fx, settled %.2fx %s%s\n",
              $1, $3, hwm[key] / $4, rss[key] / $5, settled[key] / $6, $2, over }' "$results"
echo "load average $(cut -d' ' -f1 /proc/loadavg) at the end"
# What Pathwick's resident memory on the one-file folder is made of, by mapping.
if [[ -s $work/smaps ]]; then
  echo "Pathwick at rest on the one-file folder, resident memory by mapping (MB):"
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; sub(/.*\//, "", name); next }
       /^Rss:/ { rss[name] += $2; total += $2 }
       END { for (n in rss) printf "%8.1f  %s\n", rss[n] / 1024, n; printf "%8.1f  total\n", total / 1024 }' \
    "$work/smaps" | sort -rn | head -n 30
fi
# At rest no heavy library may be mapped in Pathwick.
if awk '$2 == "pathwick" && $7 != "none" { bad = 1 } END { exit !bad }' "$results"; then
  echo "FAIL: heavy libraries mapped at rest" >&2
  exit 1
fi
