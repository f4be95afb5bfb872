# shellcheck shell=bash disable=SC2034 # the scripts that source it use both lists
# The workflow presets of CMakePresets.json, in the order scripts/test runs
# them; scripts/dist builds the platforms' presets for the release packages.
# Sourced, not run; the lint preset checks that these are all the presets.

# Each platform's programs.
platforms=(release release-static release-arm64 release-static-arm64 release-armhf
	release-static-armhf dos windows windows-x86)
# The quality gates over them.
gates=(sanitize fuzz lint dist)
