import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * NaN and infinite thresholds and coordinates on the real JVM: each call is served, gives the
 * result its values imply (docs/hostile-input.md), and gives the same bits every time it is
 * made. The prints are those of Fixtures.shuffled: three elements each, the probe moved.
 */
class HostileValuesTest {
    private static final Fixtures.Settings D = Fixtures.Settings.DEFAULT;
    private static final double NAN = Double.NaN;
    private static final double INF = Double.POSITIVE_INFINITY;
    private static final int[] NO_CODES = {-1, -1, -1, -1, -1, -1, -1, -1};
    private static final int[] ANCHORS_ONLY = {0, 1001, 2002, -1, -1, -1, -1, -1};
    /** Three pairs, none beyond the anchors: 1e6 x ((R + P) / (2 x 3))^2 with R = P = 6. */
    private static final double ANCHORS_ONLY_SCORE = 4e6;

    static Stream<Arguments> cases() {
        return Stream.of(
                // A NaN distance limit or ratio test accepts nothing; so does an infinite ratio
                // test, since inf x 0 is NaN and inf x d exceeds any second-nearest distance.
                served("NaN spreadFactor", settings(NAN, 1.5, 0.5, 40, 0.666, 0.25, 1), INF,
                        NO_CODES, c -> {}),
                served("infinite ratioTestFactor", settings(0.01, INF, 0.5, 40, 0.666, 0.25, 1),
                        INF, NO_CODES, c -> {}),
                // In mode 3 a NaN maxValueDiff rejects every element: only the anchors pair.
                served("NaN maxValueDiff in mode 3", D.withMode(3).withMaxValueDiff(NAN),
                        ANCHORS_ONLY_SCORE, ANCHORS_ONLY, c -> {}),
                served("infinite minAreaRatio", settings(0.01, 1.5, INF, 40, 0.666, 0.25, 1),
                        ANCHORS_ONLY_SCORE, ANCHORS_ONLY, c -> {}),
                // An element with a NaN or infinite centre never pairs; the others still do.
                served("NaN in a probe element", D, null,
                        new int[] {0, 1001, 2002, 5003, 4005, -1, -1, -1},
                        c -> c.probeElements[0] = NAN),
                served("infinity in a reference element", D, null,
                        new int[] {0, 1001, 2002, 5003, 3004, -1, -1, -1},
                        c -> c.refElements[Fixtures.RECORD * 2 + 1] = INF));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void isServedWithTheSameBitsEveryTime(String name, Fixtures.Settings settings,
            Double score, int[] codes, Consumer<Fixtures.Call> change) {
        Fixtures.Call template = Fixtures.shuffled(settings);
        change.accept(template);
        Fixtures.Call first = template.copy();
        double firstScore = first.run();

        assertAll(
                () -> assertArrayEquals(codes, first.pairCodes),
                () -> {
                    if (score != null) {
                        assertEquals(score, firstScore);
                    } else {
                        assertTrue(firstScore >= 0 && firstScore < 1e-6, "score " + firstScore);
                    }
                });
        for (int run = 1; run < 4; ++run) {
            Fixtures.Call again = template.copy();
            double againScore = again.run();
            assertEquals(Double.doubleToRawLongBits(firstScore),
                    Double.doubleToRawLongBits(againScore), "score of run " + run);
            assertTrue(again.sameArrays(first), "arrays of run " + run);
        }
    }

    /**
     * Reference anchors 1.5e308 apart are valid input, but their triangle's perimeter overflows
     * to infinity and 10000 over it is 0, which made every pairing a perfect 0. The call is
     * served (it pairs the elements with their copies and writes its arrays) and returns NaN,
     * the positive quiet NaN, which ranks after every score.
     */
    @Test
    void aReferenceTriangleThatCannotNormaliseGivesNaN() {
        Fixtures.Call c = Fixtures.shuffled(D.withMode(0));
        c.refAnchors = new double[] {0, 0, 1.5e308, 0, 0, 1.5e308};
        c.probeAnchors = c.refAnchors.clone();
        c.probeElements = c.refElements.clone();
        double score = c.run();
        assertEquals(0x7ff8000000000000L, Double.doubleToRawLongBits(score), "score " + score);
        assertEquals(0, c.pairCodes[0], "anchor 0 paired: the call was served");
        assertTrue(c.pairCodes[1] > 0, "an element paired too");
    }

    private static Fixtures.Settings settings(double spreadFactor, double ratioTestFactor,
            double minAreaRatio, double maxAngleDiff, double minAxisRatio, double maxValueDiff,
            int mode) {
        return new Fixtures.Settings(mode, spreadFactor, ratioTestFactor, minAreaRatio,
                maxAngleDiff, minAxisRatio, maxValueDiff);
    }

    /** score null: the score of the pairs found, which the alignment leaves near 0. */
    private static Arguments served(String name, Fixtures.Settings settings, Double score,
            int[] codes, Consumer<Fixtures.Call> change) {
        return Arguments.of(name, settings, score, codes, change);
    }
}
