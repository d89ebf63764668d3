#!/usr/bin/env bash
# Installs the dependencies, builds, and runs a real session against the
# gateway simulator: status, configuration, a file round trip, certificate
# provisioning and validation. The smart card is the fake OpenSC tools' key.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh

repo=$(pwd)
work=$(mktemp -d)
mkdir "$work/gateway-files"

# The simulator serves while its standard input stays open: the coprocess
# pipe is that input, and it is closed again when the script ends. It takes
# the certificate key that tools/build.sh builds into the program.
coproc SIM {
  exec "$repo/build/tools/gateway-sim/gateway-sim" --magic 0x5EC0DE42 \
    --card-cert "$repo/tools/fake-opensc/testdata/card-cert.pem" --files "$work/gateway-files"
}
sim_pid=$SIM_PID
stop() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
read -r port <&"${SIM[0]}"

export PATH="$repo/build/tools/fake-opensc/bin:$PATH"
export VRNCLI_PORT="$port"
export VRNCLI_PIN=123456

# Shows each command as typed, then runs it.
vrncli() {
  printf '\n$ vrncli'
  for arg in "$@"; do
    if [[ $arg =~ ^[A-Za-z0-9._/=:-]+$ ]]; then printf ' %s' "$arg"; else printf " '%s'" "$arg"; fi
  done
  printf '\n'
  "$repo/build/vrncli/vrncli" "$@"
}

echo "gateway simulator on $port"
cd "$work"
vrncli get-status
vrncli get-link-code --json
vrncli set-config '{"setup":{"mode":"auto"},"wifi":{"iPv4Method":"dhcp","nameservers":["10.0.0.1"]}}'
vrncli get-config
vrncli get-config --json

head -c 5000 /dev/urandom > firmware.bin
vrncli post-file firmware.bin firmware.bin
vrncli get-file firmware.bin copy.bin
cmp firmware.bin copy.bin && echo "(the copy is identical)"

vrncli gen-cert
vrncli get-cert
vrncli validate-cert
vrncli validate-cert --cert "$repo/tools/fake-opensc/testdata/card-cert.pem"
