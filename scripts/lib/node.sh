# Sourced (POSIX sh) with $root set to the repository: puts the project's own Node first on
# PATH when scripts/setup.sh installed one (it does when the system's Node is too old for the
# page's build, as Debian 12's 18.x is).
node_tools="$root/.tools/node"
if [ -x "$node_tools/node_modules/.bin/node" ]; then
  PATH="$node_tools/node_modules/.bin:$PATH"
  export PATH
fi
