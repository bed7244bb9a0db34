# Read by ctest after the unit tests are discovered: the longest unit tests
# are started first (see the end-to-end costs in CMakeLists.txt)
foreach(name PackedBlocks.RegressionEqualsMatrixRuns PackedTables.EqualMatrixTablesOnEveryFixture
    ScoreTest.LikelihoodRatioTestOnOneDegreeOfFreedom EigenKnown.ValuesResidualsAndOrthogonality
    PathPermTest.GescaPermutationRun Gemm.ProductsWithSymmetricOperandsEqualTheNaiveLoop
    PackedBlocks.RelatednessEqualsMatrixRuns PackedBlocks.NoAnalysisRunEqualsMatrixRunOnEveryFixture
    PackedBlocks.ExportsEqualMatrixRuns PackedTables.EqualMatrixTablesOnEdgeCases)
  set_tests_properties(${name} PROPERTIES COST 100)
endforeach()
