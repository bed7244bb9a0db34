#!/bin/bash
# References of tests/e2e/test_mdr.sh from the independent numpy script
# mdr_ref.py (run once; outputs committed with numpy_version.txt).
set -e
cd "$(dirname "$0")"
P=/usr/bin/python3
$P -c 'import numpy, sys; print("numpy", numpy.__version__, "python", sys.version.split()[0])' > numpy_version.txt
R="$P mdr_ref.py"
$R mx ref_plain --order 2
$R mx ref_o3 --order 3 --top 20
$R mx ref_cv --order 2 --cv 5 --top 10
$R mx ref_perm --order 2 --nperm 19 --seed 7 --top 8
$R mx ref_fz --order 2 --fuzzy
$R mx ref_fzcv --order 2 --fuzzy --cv 3 --top 5
$R mx ref_gd --order 2 --gmdr --cv 3 --top 6
$R mx ref_gq --order 2 --gmdr --traits mx.traits --pheno Q --cov C1
$R mx ref_gc --order 2 --gmdr --traits mx.traits --cov C1 --nperm 9 --seed 3 --top 5
$R bal ref_bal --order 2 --cv 5 --top 1
$R bal ref_balpub --order 2 --cv 5 --top 1 --published
$R bal ref_bal3 --order 3
# gene level (genes.txt): folds, permutations, --pvalrange
$R mx ref_gcv --order 2 --genes genes.txt --cv 3 --top 8
$R mx ref_gperm --order 2 --genes genes.txt --nperm 19 --seed 5 --top 10
$R mx ref_gpr --order 2 --genes genes.txt --nperm 19 --seed 5 --pvalrange 0 0.23
# the wide fixture: many chunks of the search
$R wide ref_wcv --order 2 --cv 5 --top 40
$R wide ref_wperm --order 2 --nperm 3 --seed 9 --top 25
# hierarchical MDR, all mode, where the strict minP rule decides (hm)
$P hmdr_ref.py hm ref_hmin --order 2 --top 4 --hmdr 5 --hmdrall 1,1 > ref_hmin.log
$P hmdr_ref.py hm ref_hminge --order 2 --top 4 --hmdr 5 --hmdrall 1,1 --minp ge > ref_hminge.log
