# Reference values of R's binomial() family (logit link) for the pathway
# model's family functions.  Run once: Rscript make_family.R > family_R.txt
# Records: "name count" on one line, the values on the next.
fam <- binomial()
eta <- c(-30, -8, -2.5, -0.3, 0, 0.7, 3, 9, 25)
mu <- fam$linkinv(eta)
y <- c(0, 1, 0, 1, 1, 0, 1, 1, 0)
out <- function(name, v) cat(name, " ", length(v), "\n", paste(sprintf("%.17g", v), collapse = " "), "\n", sep = "")
cat("# made by make_family.R with", R.version.string, "\n")
out("eta", eta)
out("mu", mu)
out("var", fam$variance(mu))
out("y", y)
out("deviance", sum(fam$dev.resids(y, mu, rep(1, length(y)))))
