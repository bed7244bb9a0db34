# Every column name of a result table that the code writes is named in the
# user documentation (README.md or docs/*.md).  The names come from the
# sources themselves: the column lists of the typed result tables
# (cTableExporter) and the tab-joined header texts of the other tables in
# analyses/, global/ and output/.  Names that start with a small letter, and
# words such as "Linear", are not checked; the console outputs of the
# self-tests and the explore shell are no result tables.
. "$(dirname "$0")/lib.sh"
SRC=$(cd "$DATA/../.." && pwd)
cd "$SRC" || exit 1
cat README.md docs/*.md >"$WORK/docs.txt"
{
	# tab-joined header texts: every string literal holding a \t, split there
	grep -rhoE '"([^"\\]|\\.)*\\t([^"\\]|\\.)*"' analyses global output \
		--exclude=selftest.cpp --exclude=explore.cpp |
		sed 's/^"//; s/"$//; s/\\t/\n/g; s/\\n/\n/g'
	# the column lists of the typed tables: the string arguments of each call
	grep -rhzoE 'cTableExporter[ *A-Za-z_]*\(("[^"]*"|[^;])*;' analyses global output | tr '\0' '\n' |
		grep -oE '"[^"]*"' | tr -d '"'
} | grep -E '^[A-Z][A-Za-z0-9_()^]*$' | grep -vE '^[A-Z][a-z]+$' |
	grep -vxE 'UNKNOWN|FORMAT' | sort -u >"$WORK/columns.txt"
[ "$(wc -l <"$WORK/columns.txt")" -gt 300 ] || fail "too few column names found in the sources"
# a name counts as documented when the text holds it anywhere
missing=$(awk 'NR == FNR { doc = doc $0 "\n"; next } index(doc, $0) == 0 { printf " %s", $0 }' \
	"$WORK/docs.txt" "$WORK/columns.txt")
[ -z "$missing" ] || fail "column names of the result tables named nowhere in README.md or docs/:$missing"
finish
