# The rows of the analysis table (combos.tsv, read by test_combos.sh): one
# line per run, tab-separated:
#   number, row name, expectation, references, korvan arguments
# The references are the numbers of the runs whose tables the run must
# reproduce, each followed by "!" and the tables that may differ ("*": all
# of them) when something couples the two, or "-" for none: such a row
# runs first.  Variables: D, the fixture folder.  A fault of the table itself
# (an unknown name, two values of one option) is printed as "TABLE: ..."
BEGIN { FS = "\t"; N = 0; NA = 0; NK = 0 }

function fail(msg) { print "TABLE: line " NR ": " msg; bad = 1 }

/^#/ || /^[ \t]*$/ { next }

$1 == "kind" {
	if (NF != 4) { fail("kind takes NAME BASE ARGS"); next }
	kargs[$2] = $4; kbase[$2] = $3; korder[++NK] = $2; next
}
$1 == "ana" {
	if (NF != 4) { fail("ana takes NAME KINDS ARGS"); next }
	if ($2 in aargs) { fail("analysis " $2 " twice"); next }
	alist[++NA] = $2; aargs[$2] = $4; akinds[$2] = $3
	nk = split($3, ks, ",")
	for (i = 1; i <= nk; i++) {
		if (!($3 != "" && ks[i] in kargs)) fail("unknown kind " ks[i])
		runs[$2, ks[i]] = 1
	}
	next
}
$1 == "refuse" {
	if (NF != 4 || !($2 in aargs)) { fail("refuse of an unknown analysis"); next }
	nk = split($3, ks, ",")
	for (i = 1; i <= nk; i++) {
		if (!(ks[i] in kargs)) fail("unknown kind " ks[i])
		refmsg[$2, ks[i]] = $4
	}
	amsgs[$2] = amsgs[$2] "|" $4
	next
}
$1 == "mod" {
	if (NF != 5 || !($2 in aargs)) { fail("mod of an unknown analysis"); next }
	k = $3 == "-" ? firstkind($2) : $3
	if (!((($2, k) in runs))) { fail("mod of " $2 " on kind " k " it does not run on"); next }
	nm++; mname[nm] = $2; mkind[nm] = k; margs[nm] = $4; mexp[nm] = $5
	nw = split($4, ws, " ")
	for (i = 1; i <= nw; i++) if (ws[i] ~ /^--/) modopt[$2, ws[i]] = 1
	next
}
$1 == "share" {
	if (NF != 4) { fail("share takes ARGS KIND NAMES"); next }
	ns++; sargs[ns] = $2; skind[ns] = $3; snames[ns] = $4
	nn = split($4, xs, ",")
	for (i = 1; i <= nn; i++) if (!(xs[i] in aargs)) fail("share of an unknown analysis " xs[i])
	next
}
$1 == "pair" {
	if (NF < 4 || !($2 in aargs) || !($3 in aargs || $3 == "*")) { fail("pair of an unknown analysis"); next }
	if ($4 !~ /^(halt:|couple:|run@|refuse@)/) { fail("unknown pair expectation " $4); next }
	if ($3 == "*") {
		if ($4 !~ /^couple:/) { fail("a pair with * takes couple:"); next }
		pany[$2] = substr($4, 8); next
	}
	if ($4 ~ /^halt:/) { phalt[$2, $3] = $4; phalt[$3, $2] = $4 }
	else if ($4 ~ /^couple:/) { pcouple[$2, $3] = substr($4, 8); pcouple[$3, $2] = substr($4, 8) }
	else {
		# run@KIND, refuse@KIND:MESSAGE: the pair's run on a kind one of the
		# two refuses alone
		x = substr($4, index($4, "@") + 1); k = x; sub(/:.*/, "", k)
		if (!(k in kargs)) { fail("unknown kind " k); next }
		pat[$2, $3] = k; pat[$3, $2] = k
		patexp[$2, $3] = $4 ~ /^run@/ ? "run" : "halt:" substr(x, length(k) + 2); patexp[$3, $2] = patexp[$2, $3]
	}
	next
}
$1 == "stream" || $1 == "step" || $1 == "solo" {
	if (NF != 2) { fail($1 " takes NAMES"); next }
	nn = split($2, xs, ",")
	nst++
	for (i = 1; i <= nn; i++) {
		if (!(xs[i] in aargs)) { fail($1 " of an unknown analysis " xs[i]); continue }
		if ($1 == "stream") streamat[xs[i]] = i
		else if ($1 == "step") stepof[xs[i]] = nst
		else solo[xs[i]] = 1
	}
	next
}
$1 == "xfail" { if (NF != 3) fail("xfail takes ROW WHY"); xfail[$2] = NR; next }
{ fail("unknown line type " $1) }

function firstkind(a,    ks) { split(akinds[a], ks, ","); return ks[1] }

# the first kind of a (in its order) that b runs on, or ""
function common(a, b,    ks, nk, i) {
	nk = split(akinds[a], ks, ",")
	for (i = 1; i <= nk; i++) if ((b, ks[i]) in runs) return ks[i]
	return ""
}
# the first kind of a that b refuses, or ""
function refusedkind(a, b,    ks, nk, i) {
	nk = split(akinds[a], ks, ",")
	for (i = 1; i <= nk; i++) if ((b, ks[i]) in refmsg) return ks[i]
	return ""
}

# whether every option of g is one of a's, with the same values
function within(g, a,    G1, G2, i, j, found) {
	groups(aargs[g], G1); groups(aargs[a], G2)
	for (i = 1; i <= G1["n"]; i++) {
		found = 0
		for (j = 1; j <= G2["n"]; j++) if (G1[i, "o"] == G2[j, "o"] && G1[i, "v"] == G2[j, "v"]) found = 1
		if (!found) return 0
	}
	return 1
}

function expand(s, k) {
	gsub(/@D/, D, s); gsub(/@B/, kbase[k], s)
	return s
}

# the options of an argument list: groups of an option and its values
function groups(s, G,    ws, nw, i, n) {
	n = 0; nw = split(s, ws, " ")
	for (i = 1; i <= nw; i++) {
		if (ws[i] ~ /^--/) { n++; G[n, "o"] = ws[i]; G[n, "v"] = "" }
		else if (n) G[n, "v"] = G[n, "v"] " " ws[i]
	}
	G["n"] = n
	return n
}
# the arguments of a and b together, each option once.  Two values of one
# option: mode "fail" takes it for a fault of the table, "override" takes
# the second (a modifier's value), "keep" gives both (a pair refused for it)
function union(s1, s2, what, mode,    G1, G2, i, j, out, found, n) {
	groups(s1, G1); groups(s2, G2)
	for (j = 1; j <= G2["n"]; j++)
		for (i = 1; i <= G1["n"]; i++)
			if (G1[i, "o"] == G2[j, "o"] && G1[i, "v"] != G2[j, "v"]) {
				if (mode == "fail") fail(what ": " G2[j, "o"] " with two values")
				if (mode == "override") G1[i, "v"] = G2[j, "v"]
			}
	out = ""
	for (i = 1; i <= G1["n"]; i++) out = out " " G1[i, "o"] G1[i, "v"]
	for (j = 1; j <= G2["n"]; j++) {
		found = 0
		for (i = 1; i <= G1["n"]; i++)
			if (G1[i, "o"] == G2[j, "o"] && (mode != "keep" || G1[i, "v"] == G2[j, "v"])) found = 1
		if (!found) out = out " " G2[j, "o"] G2[j, "v"]
	}
	return substr(out, 2)
}
# the options of s2 that s1 lacks and that are modifiers of analysis a
function brings(a, s1, s2,    G1, G2, i, j, found, out) {
	groups(s1, G1); groups(s2, G2); out = ""
	for (j = 1; j <= G2["n"]; j++) {
		found = 0
		for (i = 1; i <= G1["n"]; i++) if (G1[i, "o"] == G2[j, "o"]) found = 1
		if (!found && ((a, G2[j, "o"]) in modopt)) out = out (out == "" ? "" : ",") G2[j, "o"]
	}
	return out
}

function emit(id, k, args, ex, refs) {
	N++
	rowname[N] = id; rowkind[N] = k; rowargs[N] = args; rowexp[N] = ex; rowrefs[N] = refs
	byid[id] = N
	return N
}
function alone(a, k) { return byid["alone:" a "@" k] }

# a reference to a's run on k: every table exempt when b brings a modifier
# of a, or when both draw from the shared seeded stream and a draws later;
# the tables of a coupling otherwise
function ref(n, a, b, couple,    why) {
	why = brings(a, aargs[a], aargs[b])
	if (why != "") return n "!*"
	if ((a in streamat) && (b in streamat) && (streamat[a] > streamat[b] ||
		((a in stepof) && (b in stepof) && stepof[a] == stepof[b]))) return n "!*"
	if (b in pany) couple = couple (couple == "" ? "" : ",") pany[b]
	if (couple ~ /(^|,)\*(,|$)/) return n "!*"
	return couple == "" ? n : n "!" couple
}
# the expectation of a pair that runs: a halt naming an option that one
# brings among the other's modifiers is one the command line justifies
function runs_exp(a, b,    o) {
	o = brings(a, aargs[a], aargs[b])
	o = o (o != "" ? "," : "") brings(b, aargs[b], aargs[a])
	sub(/^,/, "", o); sub(/,$/, "", o)
	return o == "" ? "run" : "run~" o
}

END {
	if (bad) exit 1
	# an analysis whose options hold those of another (--genetest --kbac
	# holds --genetest) reads that one's modifiers too
	for (i = 1; i <= NA; i++)
		for (j = 1; j <= NA; j++) {
			if (i == j || !within(alist[j], alist[i])) continue
			for (key in modopt) {
				split(key, kq, SUBSEP)
				if (kq[1] == alist[j]) inherit[alist[i], kq[2]] = 1
			}
		}
	for (key in inherit) modopt[key] = 1
	# every analysis alone, on each kind it runs on and each it refuses
	for (i = 1; i <= NA; i++) {
		a = alist[i]
		nk = split(akinds[a], ks, ",")
		for (j = 1; j <= nk; j++) emit("alone:" a "@" ks[j], ks[j], aargs[a], "run", "")
		for (j = 1; j <= NK; j++)
			if ((a, korder[j]) in refmsg)
				emit("alone:" a "@" korder[j], korder[j], aargs[a], "halt:" refmsg[a, korder[j]], "")
	}
	# with each modifier
	for (m = 1; m <= nm; m++) {
		a = mname[m]; k = mkind[m]; e = mexp[m]
		r = (e ~ /^(differs|same):/) ? alone(a, k) "!" : ""
		n = emit("mod:" a "[" margs[m] "]@" k, k, union(aargs[a], margs[m], a, "override"), e, r)
		modrow[a, margs[m], k] = n
	}
	# every pair of the readers of a shared modifier, with it
	for (s = 1; s <= ns; s++) {
		nn = split(snames[s], xs, ",")
		for (i = 1; i <= nn; i++)
			for (j = i + 1; j <= nn; j++) {
				a = xs[i]; b = xs[j]
				k = skind[s] == "-" ? common(a, b) : skind[s]
				if (k == "" || !((a, k) in runs) || !((b, k) in runs)) continue
				for (t = 1; t <= 2; t++) {
					x = t == 1 ? a : b
					if (!((x, sargs[s], k) in modrow))
						modrow[x, sargs[s], k] = emit("mod:" x "[" sargs[s] "]@" k, k,
							union(aargs[x], sargs[s], x, "override"), "run", "")
				}
				args = union(union(aargs[a], aargs[b], a "+" b, "fail"), sargs[s], a "+" b, "override")
				couple = ((a, b) in pcouple) ? pcouple[a, b] : ""
				emit("share:" a "+" b "[" sargs[s] "]@" k, k, args, runs_exp(a, b),
					ref(modrow[a, sargs[s], k], a, b, couple) " " ref(modrow[b, sargs[s], k], b, a, couple))
			}
	}
	# every pair of analyses
	for (i = 1; i <= NA; i++)
		for (j = i + 1; j <= NA; j++) {
			a = alist[i]; b = alist[j]
			same = (a in stepof) && (b in stepof) && stepof[a] == stepof[b]
			if (((a in solo) || (b in solo)) && !same) continue
			if ((a, b) in phalt) {
				k = common(a, b); if (k == "") k = firstkind(a)
				emit("pair:" a "+" b "@" k, k, union(aargs[a], aargs[b], a "+" b, "keep"), phalt[a, b], "")
				continue
			}
			couple = ((a, b) in pcouple) ? pcouple[a, b] : ""
			args = union(aargs[a], aargs[b], a "+" b, "fail")
			k = common(a, b)
			if (k != "")
				emit("pair:" a "+" b "@" k, k, args, runs_exp(a, b),
					ref(alone(a, k), a, b, couple) " " ref(alone(b, k), b, a, couple))
			# where one refuses a kind the other runs on: one of their
			# messages (for two analyses of one step, or when they share no
			# kind), or what a pair line says of that kind
			k1 = refusedkind(a, b); k2 = refusedkind(b, a)
			if (!same && k != "") k1 = k2 = ""
			if (!same && k1 != "") k2 = ""
			msgs = substr(amsgs[a] amsgs[b], 2) "~" runs_exp(a, b)
			kp = ((a, b) in pat) ? pat[a, b] : ""
			if (kp != "") {
				r = ""
				if (patexp[a, b] == "run") {
					if ((a, kp) in runs) r = r " " ref(alone(a, kp), a, b, couple)
					if ((b, kp) in runs) r = r " " ref(alone(b, kp), b, a, couple)
				}
				emit("pair:" a "+" b "@" kp, kp, args, patexp[a, b], r == "" ? "" : substr(r, 2))
			}
			if (k1 != "" && k1 != kp) emit("pair:" a "+" b "@" k1, k1, args, "any:" msgs, "")
			if (k2 != "" && k2 != k1 && k2 != kp) emit("pair:" a "+" b "@" k2, k2, args, "any:" msgs, "")
			if (k == "" && k1 == "" && k2 == "" && kp == "")
				emit("pair:" a "+" b "@" firstkind(a), firstkind(a), args, "clean", "")
		}
	for (x in xfail) if (!(x in byid)) { NR = xfail[x]; fail("xfail of an unknown row " x) }
	if (bad) exit 1
	for (n = 1; n <= N; n++)
		printf "%d\t%s\t%s\t%s\t%s\n", n, rowname[n], rowexp[n], rowrefs[n] == "" ? "-" : rowrefs[n],
			expand(kargs[rowkind[n]] " " rowargs[n], rowkind[n])
}
