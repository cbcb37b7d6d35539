import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/** compareTwo through the real library: scores, pair codes and the write-back. */
class FingerPrintTest {
    private static final Fixtures.Settings DEFAULT = Fixtures.Settings.DEFAULT;
    private static final int RECORD = Fixtures.RECORD;
    /** Coordinates that went through an estimated alignment agree to rounding. */
    private static final double ALIGNED = 1e-9;

    @Test
    void workedExampleInConsecutiveCallsWithDifferentSettings() {
        record Step(String name, Fixtures.Settings settings, double score, int[] codes) {}
        // Probe record 1 (index 4) pairs with X (index 3); probe record 0 lost to it.
        int[] anchorsAndX = {0, 1001, 2002, 4003, -1, -1, -1};
        // At 30 degrees the probe's elements (36 degrees off X) are no longer compatible.
        int[] anchorsOnly = {0, 1001, 2002, -1, -1, -1, -1};
        Step[] steps = {
            new Step("mode 1", DEFAULT, 237.2435, anchorsAndX),
            new Step("mode 0", DEFAULT.withMode(0), 148.2772, anchorsAndX),
            new Step("mode 1, maxAngleDiff 30", DEFAULT.withMaxAngleDiff(30), 2.25e6, anchorsOnly),
            new Step("mode 1 again", DEFAULT, 237.2435, anchorsAndX),
        };
        for (Step step : steps) {
            Fixtures.Call call = Fixtures.workedExample(step.settings());
            double score = call.run();
            assertAll(step.name(),
                    () -> assertEquals(step.score(), score, 5e-5),
                    () -> assertArrayEquals(step.codes(), call.pairCodes));
        }
    }

    @Test
    void shuffledPrintPairsEveryElementWithItsCopyAndWritesBothPrintsBack() {
        Fixtures.Call call = Fixtures.shuffled(DEFAULT);
        Fixtures.Call before = call.copy();

        double score = call.run();

        assertEquals(0.0, score, 1e-9);
        // Probe record 2 (index 5) is reference record 0 (index 3): 5003, and so on; anchors
        // pair with anchors, 0 being anchor 0 with anchor 0. Ascending reference index, then
        // -1 in the two spare entries.
        assertArrayEquals(new int[] {0, 1001, 2002, 5003, 3004, 4005, -1, -1}, call.pairCodes);

        assertArrayEquals(before.refAnchors, call.refAnchors);
        assertArrayEquals(before.probeAnchors, call.probeAnchors);
        for (int k = 0; k < 3; ++k) {
            double[] anchor = fourTimes(call.refAnchors, k);
            // The reference keeps its own frame, so its anchors come back exactly.
            assertArrayEquals(anchor, Fixtures.axisEnds(call.refElements, k), "ref record " + k);
            // The probe's anchors come back carried into the reference's frame.
            assertArrayEquals(anchor, Fixtures.axisEnds(call.probeElements, k), ALIGNED,
                    "probe record " + k);
        }
        for (int j = 0; j < 3; ++j) {
            assertArrayEquals(Fixtures.axisEnds(before.refElements, j),
                    Fixtures.axisEnds(call.refElements, j + 3), "ref record " + (j + 3));
            assertArrayEquals(shiftedBack(Fixtures.axisEnds(before.probeElements, j)),
                    Fixtures.axisEnds(call.probeElements, j + 3), ALIGNED,
                    "probe record " + (j + 3));
        }
        assertNinthDoublesUnchanged(before.refElements, call.refElements);
        assertNinthDoublesUnchanged(before.probeElements, call.probeElements);
    }

    @Test
    void countsZeroPairTheAnchorsAndWriteBackTheirThreeRecords() {
        double[] probeAnchors = Fixtures.translated(Fixtures.TRIANGLE, 5, -3);
        Fixtures.Call call = new Fixtures.Call(DEFAULT, Fixtures.TRIANGLE.clone(), 0,
                Fixtures.withRoom(), probeAnchors, 0, Fixtures.withRoom(), 5);
        Fixtures.Call before = call.copy();

        double score = call.run();

        // Three pairs, none beyond the anchors: the base score 1e6, with every element paired.
        assertEquals(1e6, score);
        assertArrayEquals(new int[] {0, 1001, 2002, -1, -1}, call.pairCodes);
        for (int k = 0; k < 3; ++k) {
            double[] anchor = fourTimes(Fixtures.TRIANGLE, k);
            assertArrayEquals(anchor, Fixtures.axisEnds(call.refElements, k));
            assertArrayEquals(anchor, Fixtures.axisEnds(call.probeElements, k), ALIGNED);
        }
        assertNinthDoublesUnchanged(before.refElements, call.refElements);
        assertNinthDoublesUnchanged(before.probeElements, call.probeElements);
    }

    @Test
    void limitsAtTheirBoundaryAreServed() {
        // 997 reference elements (the most whose codes decode), all far outside the anchors;
        // every array exactly as long as it must be.
        List<double[]> far = new ArrayList<>();
        for (int i = 0; i < 997; ++i) {
            far.add(Fixtures.element(1000 + 20 * (i % 40), 1000 + 20 * (i / 40), 8, 3, 30, 0));
        }
        Fixtures.Call call = new Fixtures.Call(DEFAULT, Fixtures.TRIANGLE.clone(), 997,
                Fixtures.withRoom(far), Fixtures.TRIANGLE.clone(), 0, Fixtures.withRoom(), 3);
        assertEquals(RECORD * (997 + 3), call.refElements.length);

        double score = call.run();

        // Only the anchors pair: 1e6 x ((R + P) / 2n)^2 with R = 1000, P = 3, n = 3.
        double q = 2.0 * 3 / (1000 + 3);
        assertEquals(1e6 / (q * q), score, 1e-12 * score);
        assertArrayEquals(new int[] {0, 1001, 2002}, call.pairCodes);
    }

    @Test
    void probeOfMoreThan97ElementsIsServed() {
        // In mode 0 all 120 probe elements pair with X before the duplicates go: 123 pairs
        // in the scorings' buffers, more than 100. The nearest, record 0, keeps X.
        int probeCount = 120;
        List<double[]> cluster = new ArrayList<>();
        for (int k = 0; k < probeCount; ++k) {
            cluster.add(Fixtures.element(50.5 + 0.05 * k, 50 + 0.03 * k, 10, 4, 3 * k, 0));
        }
        Fixtures.Call call = new Fixtures.Call(DEFAULT.withMode(0), Fixtures.TRIANGLE.clone(), 1,
                Fixtures.withRoom(Fixtures.element(50, 50, 10, 4, 0, 0)),
                Fixtures.TRIANGLE.clone(), probeCount, Fixtures.withRoom(cluster),
                probeCount + 3);

        double score = call.run();

        int[] expected = new int[probeCount + 3];
        Arrays.fill(expected, -1);
        expected[0] = 0;
        expected[1] = 1001;
        expected[2] = 2002;
        expected[3] = 3003;
        assertArrayEquals(expected, call.pairCodes);
        // n = 4 pairs, one beyond the anchors, at distance 0.5; every weight 1 in mode 0:
        // normFactor x 0.5 x 4 / (2n / (R + P))^2.
        double normFactor = 10000 / (200 + 100 * Math.sqrt(2));
        double q = 2.0 * 4 / (4 + probeCount + 3);
        assertEquals(normFactor * 0.5 * 4 / (q * q), score, 1e-9 * score);
    }

    private static double[] fourTimes(double[] anchors, int k) {
        double x = anchors[2 * k];
        double y = anchors[2 * k + 1];
        return new double[] {x, y, x, y, x, y, x, y};
    }

    private static double[] shiftedBack(double[] ends) {
        double[] out = ends.clone();
        for (int i = 0; i < 8; i += 2) {
            out[i] -= Fixtures.SHIFT_X;
            out[i + 1] -= Fixtures.SHIFT_Y;
        }
        return out;
    }

    private static void assertNinthDoublesUnchanged(double[] before, double[] after) {
        for (int k = 0; k < before.length / RECORD; ++k) {
            assertEquals(before[RECORD * k + 8], after[RECORD * k + 8],
                    "ninth double of record " + k);
        }
    }
}
