# The one-dimensional searches of the reference scripts in this folder.
import numpy as np


def golden(f, a, b, tol=1e-11):
    """minimum of a unimodal f on [a, b] by golden-section search"""
    g = (np.sqrt(5) - 1) / 2
    c, d = b - g * (b - a), a + g * (b - a)
    fc, fd = f(c), f(d)
    while b - a > tol:
        if fc < fd:
            b, d, fd = d, c, fc
            c = b - g * (b - a); fc = f(c)
        else:
            a, c, fc = c, d, fd
            d = a + g * (b - a); fd = f(d)
    return (a + b) / 2


def grid_golden(f, lo=-6, hi=6, n=121):
    """the minimum of f over a grid, refined by golden section between the
    neighbours of the best grid point"""
    grid = np.linspace(lo, hi, n)
    vals = [f(x) for x in grid]
    i0 = int(np.argmin(vals))
    return golden(f, grid[max(i0 - 1, 0)], grid[min(i0 + 1, n - 1)])
