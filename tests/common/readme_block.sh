# Sourced by the tests of the README's examples: readme_block README NAME
# prints the fenced block after the marker line "<!-- example: NAME -->".
readme_block() {
  awk -v name="$2" '
    $0 == "<!-- example: " name " -->" { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$1"
}
