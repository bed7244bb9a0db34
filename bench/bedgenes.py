# The .bed reading shared by the gene-level numpy benchmarks: the fileset's
# samples and packed rows, and each gene's genotypes (copies of A1, a
# missing genotype replaced by twice the variant's mean frequency).
import numpy as np

LUT = np.array([2.0, np.nan, 1.0, 0.0])   # copies of A1 by the 2-bit code


class Bed:
    def __init__(self, pre):
        self.fam = [l.split() for l in open(pre + ".fam")]
        self.n = len(self.fam)
        self.m = sum(1 for _ in open(pre + ".bim"))
        nb = (self.n + 3) // 4
        self.raw = np.fromfile(pre + ".bed", dtype=np.uint8)[3:].reshape(self.m, nb)
        self._byte = np.arange(self.n) // 4
        self._shift = 2 * (np.arange(self.n) % 4)

    def genes(self, gsz):
        """Per gene of gsz consecutive variants: its variants x samples
        genotypes and its allele frequencies over the called genotypes"""
        for g0 in range(0, self.m, gsz):
            codes = (self.raw[g0:g0 + gsz][:, self._byte] >> self._shift) & 3
            G = LUT[codes]
            f = np.nanmean(G, 1) / 2
            yield np.where(np.isnan(G), 2 * f[:, None], G), f
