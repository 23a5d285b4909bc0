# Sourced by the translation checks. check_merged LABEL FILE BEHIND GONE:
# FILE, a catalogue merged with what the sources hold today, must pass
# msgfmt --check and be complete (nothing untranslated or fuzzy: "LABEL:
# BEHIND: ..." and the first such texts otherwise) and hold nothing the
# sources no longer have ("LABEL: holds GONE:" and the first of them).
# Returns 1 when it is not so. Uses $work for scratch.
check_merged() {
  local label="$1" file="$2" behind="$3" gone="$4" ok=0
  if ! msgfmt --check --statistics -o /dev/null "$file" 2>"$work/err"; then
    echo "$label: msgfmt --check fails:"; cat "$work/err"; return 1
  fi
  if grep -Eq 'fuzzy|untranslated' "$work/err"; then
    echo "$label: $behind: $(cat "$work/err")"
    { msgattrib --only-fuzzy --no-obsolete "$file"; msgattrib --untranslated --no-obsolete "$file"; } 2>/dev/null |
      grep '^msgid "' | grep -v '^msgid ""$' | head -5 || true
    ok=1
  fi
  if msgattrib --only-obsolete "$file" 2>/dev/null | grep -q '^#~ msgid'; then
    echo "$label: holds $gone:"
    msgattrib --only-obsolete "$file" | grep '^#~ msgid' | head -5
    ok=1
  fi
  return "$ok"
}
