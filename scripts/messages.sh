#!/usr/bin/env bash
# The message catalogs of po/ (GNU gettext).
#   scripts/messages.sh update   extracts every message of the code into
#                                po/srfs4.pot and merges it into po/es.po and
#                                po/en.po; then fill in the empty msgstr of es.po
#   scripts/messages.sh check    fails when a message of the code has no Spanish
#                                translation, a catalog entry is stale or fuzzy,
#                                or msgfmt --check refuses a catalog (a test)
set -euo pipefail
cd "$(dirname "$0")/.."

# The calls that carry messages (i18n/lang.h) and the files they are in.
keywords=(--keyword= --keyword=tr:2 --keyword=trf:2 --keyword=trn:2,3 --keyword=trnf:2,3
          --keyword=N_)
common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --sort-output --no-location --no-wrap
        --package-name=srfs4 --msgid-bugs-address="the srfs4 developers")
sources() {
  local folders=()
  for d in cli importing explain server i18n core host step company setup run pass periods income deductions variables tax history; do
    [ -d "$d" ] && folders+=("$d")
  done
  find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' | LC_ALL=C sort
}
page_sources() { [ -d server/page ] && find server/page -name '*.js' | LC_ALL=C sort || true; }

# Writes the messages of the code into the template $1.
extract() {
  local out="$1"
  sources | xgettext --language=C++ "${keywords[@]}" "${common[@]}" -f - -o "$out"
  local pages
  pages="$(page_sources)"
  if [ -n "$pages" ]; then
    # The page's script marks its messages t("...") and tn("one", "other", n).
    xgettext --language=JavaScript --keyword= --keyword=t --keyword=tn:1,2 "${common[@]}" \
      --join-existing -o "$out" $pages
  fi
  # The page's HTML writes its texts {{English text}} ({{=name}} is no text):
  # they become N_("...") lines that xgettext reads like code.
  if [ -d server/page ]; then
    find server/page -name '*.html' | LC_ALL=C sort | xargs -r cat |
      grep -o '{{[^=}][^}]*}}' | sed -e 's/^{{//' -e 's/}}$//' \
        -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/^.*$/N_("&");/' >"$tmp/page_texts.cpp" || true
    xgettext --language=C++ --keyword= --keyword=N_ "${common[@]}" --join-existing \
      -o "$out" "$tmp/page_texts.cpp"
  fi
  # Keep the header plain so that files differ only when messages do. The
  # placeholders are fmt's {} (checked by the tests), not printf's: a "%" in a
  # message is no C format, whatever xgettext guesses.
  sed -i -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
         -e '/^"POT-Creation-Date:/d' -e '/^#, \(no-\|possible-\)\?\(c\|javascript\)-format$/d' "$out"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

case "${1:-}" in
  update)
    extract "$tmp/srfs4.pot"
    cmp -s "$tmp/srfs4.pot" po/srfs4.pot || cp "$tmp/srfs4.pot" po/srfs4.pot
    for lang in es en; do
      msgmerge --quiet --no-fuzzy-matching --sort-output --no-wrap --no-location \
        --lang="$lang" -o "$tmp/$lang.po" "po/$lang.po" po/srfs4.pot
      msgattrib --no-obsolete --sort-output --no-wrap --no-location -o "$tmp/$lang.po" "$tmp/$lang.po"
      # English is the text of the code: en.po starts as a copy a writer may polish.
      [ "$lang" = en ] && msgen --sort-output --no-wrap --no-location -o "$tmp/$lang.po" "$tmp/$lang.po"
      cmp -s "$tmp/$lang.po" "po/$lang.po" || cp "$tmp/$lang.po" "po/$lang.po"
    done
    untranslated="$(msgattrib --untranslated --no-obsolete --no-wrap po/es.po | grep -c '^msgid ' || true)"
    # The header counts as one entry.
    [ "${untranslated:-0}" -gt 1 ] && echo "po/es.po: $((untranslated - 1)) message(s) to translate (empty msgstr)"
    exit 0
    ;;
  check)
    failed=0
    extract "$tmp/fresh.pot"
    # The template holds exactly the messages of the code.
    if ! msgcmp --use-untranslated "$tmp/fresh.pot" po/srfs4.pot 2>"$tmp/err" ||
       ! msgcmp --use-untranslated po/srfs4.pot "$tmp/fresh.pot" 2>>"$tmp/err"; then
      sed 's/^/  /' "$tmp/err" >&2
      echo "po/srfs4.pot is stale: run scripts/messages.sh update and translate the new messages in po/es.po" >&2
      failed=1
    fi
    for lang in es en; do
      f="po/$lang.po"
      if ! msgfmt --check --check-format -o /dev/null "$f" 2>"$tmp/err"; then
        sed 's/^/  /' "$tmp/err" >&2
        echo "$f: msgfmt --check refuses it; fix the entries named above" >&2
        failed=1
      fi
      # Every message of the code translated (not empty, not fuzzy)...
      if ! msgcmp "$f" "$tmp/fresh.pot" 2>"$tmp/err"; then
        sed 's/^/  /' "$tmp/err" >&2
        echo "$f: messages of the code without a translation: run scripts/messages.sh update and fill them in" >&2
        failed=1
      fi
      # ...and nothing the code no longer says.
      if ! msgcmp --use-untranslated --use-fuzzy "$tmp/fresh.pot" "$f" 2>"$tmp/err" ||
         [ -n "$(msgattrib --only-obsolete "$f")" ] || [ -n "$(msgattrib --only-fuzzy "$f")" ]; then
        sed 's/^/  /' "$tmp/err" >&2
        echo "$f: stale, obsolete or fuzzy entries: run scripts/messages.sh update and review them" >&2
        failed=1
      fi
    done
    exit "$failed"
    ;;
  *)
    echo "usage: scripts/messages.sh update|check" >&2
    exit 2
    ;;
esac
