# Sourced by the end-to-end scripts: a run's own home, XDG folders and runtime folder, so a
# program under test never reads or writes the user's and each copy has its own instance lock.
# usage: use_private_home WORK_FOLDER
use_private_home() {
  export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache
  export XDG_RUNTIME_DIR=$1/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
