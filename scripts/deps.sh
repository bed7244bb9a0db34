#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root,
# non-interactively); installs nothing that is already there.
#   bash scripts/deps.sh [--program] [package ...]
# --program: only what building the program needs (the compiler, CMake and
# zlib), not the test libraries.  Packages given as arguments are added to
# the list (the fuzzing run adds clang).
set -euo pipefail
pkgs=(cmake g++ make zlib1g-dev)
if [ "${1:-}" = --program ]; then
	shift
else
	pkgs+=(libgtest-dev python3 libblas-dev liblapack-dev)
fi
pkgs+=("$@")
need=()
for p in "${pkgs[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
	SUDO=""
	[ "$(id -u)" -ne 0 ] && SUDO="sudo"
	$SUDO apt-get update
	DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}" </dev/null
fi
