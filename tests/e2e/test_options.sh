# Options from the command line, the configuration file beside the
# executable and --runas (an options file or an earlier run's log).
. "$(dirname "$0")/lib.sh"

# The binary is copied into this folder so that a configuration file can sit
# beside it without touching the build tree (other tests run in parallel)
mkdir bin && cp "$KORVAN" bin/korvan || exit 1
KORVAN=$PWD/bin/korvan

# Start-up report: command line and the defaults applied at start
run plain --seed 3
expect_rc plain 0
expect_has res.log "[init] Run korvan as : --seed 3"
expect_has res.log "[init] Working machine : "
expect_has res.log "[init] [Output prefix(\`--out\`)] allocated default value \`res\`"
expect_has res.log "[init] [Number of threads used in analysis(\`--thread\`)] allocated default value \`1\`"
expect_has res.log "[init] [Genetic model used in the dataset(\`--model\`)] allocated default value \`additive\`"
expect_has res.log "[init] Case phenotype is [2], control phenotype is [1]"
run given --out given --thread 2
expect_lacks given.log "allocated default value \`res\`"
expect_lacks given.log "(\`--thread\`)] allocated default"

# --quiet in any letter case, with other options
run quiet --Quiet --seed 3 --out q
expect_rc quiet 0
expect_empty quiet.err
expect_file q.log

# A deprecated alias is accepted with its warning
run alias --bfile --seed 4 --out alias
expect_has alias.err "Option [--bfile] is deprecated, use [--bed] instead"

# An earlier run's log: its command line is repeated
run first --seed 42 --out first --thread 2 --filmaf "[0.01,0.5)"
expect_rc first 0
expect_has first.log "[init] Run korvan as : --seed 42 --out first --thread 2 --filmaf [0.01,0.5)"
cp first.log earlier.log
run again --runas earlier.log
expect_rc again 0
expect_has first.log "[init] Run korvan as : --runas earlier.log"
expect_has first.log "[_isKorvanLog] KORVAN log file given, options will be inherited"
expect_has first.log "[_isKorvanLog] Following options will inherited : --seed 42 --out first --thread 2 --filmaf [0.01,0.5)"
expect_has first.log "Random seed set to 42"
# an option the log also records cannot be given again
run twice --runas earlier.log --seed 1
expect_rc twice 1
expect_has twice.err " ERROR CODE : DUPL_OPTION"
expect_has twice.err "Option [--seed] allocated twice, check the command line!"

# An options file: blank lines, a value on the line after its option
printf '\n--seed\n7\n\n   --out viaopts\n' >opts.txt
run opts --runas opts.txt
expect_rc opts 0
expect_has viaopts.log "Random seed set to 7"
run noopen --runas no/such/file
expect_rc noopen 1
expect_has noopen.err "Failed to open runas description file [no/such/file]"

# The configuration file KORVAN.cnf beside the executable
printf -- '--seed 9\n' >bin/KORVAN.cnf
run conf --out conf
expect_rc conf 0
expect_has conf.log "Random seed set to 9"
run confdup --seed 5 --out confdup
expect_rc confdup 1
expect_has confdup.err "Option [--seed] allocated twice, check the command line!"
# the configuration file can name the --runas file
printf -- '--runas %s/opts.txt\n' "$PWD" >bin/KORVAN.cnf
run confrunas
expect_rc confrunas 0
expect_has viaopts.log "Random seed set to 7"

# --ext (shared objects to load and run) only from the command line itself:
# never from the configuration file nor from a log named by --runas
printf -- '--ext ./evil.so --seed 11\n' >bin/KORVAN.cnf
run confext --out confext
expect_rc confext 0
expect_has confext.log "Option [--ext] in ["
expect_has confext.log "is not accepted, --ext is allowed on the command line only"
expect_has confext.log "Random seed set to 11"
rm bin/KORVAN.cnf
printf -- '-------------------------------------------------------------\n KORVAN - x\n[init] Run korvan as : -X ./evil.so --out logext\n' >fake.log
run logext --runas fake.log
expect_rc logext 0
expect_has logext.log "Option [-X] in [fake.log] is not accepted"
expect_lacks logext.log "external scripts found"

finish
