import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Calls whose arrays cannot serve them: each returns NaN, raises nothing and leaves every
 * array as it was. Each case breaks one limit of an otherwise valid call.
 */
class RefusalTest {
    private static final int RECORD = Fixtures.RECORD;

    /** The valid call every case starts from: three elements each, two spare pair codes. */
    private static Fixtures.Call valid() {
        return Fixtures.shuffled(Fixtures.Settings.DEFAULT);
    }

    @Test
    void theValidCallIsServed() {
        assertFalse(Double.isNaN(valid().run()));
    }

    static Stream<Arguments> refusals() {
        return Stream.of(
                refusal("refAnchors null", c -> c.refAnchors = null),
                refusal("refElements null", c -> c.refElements = null),
                refusal("probeAnchors null", c -> c.probeAnchors = null),
                refusal("probeElements null", c -> c.probeElements = null),
                refusal("pairCodes null", c -> c.pairCodes = null),
                refusal("refAnchors of 5 doubles", c -> c.refAnchors = new double[5]),
                refusal("probeAnchors of 0 doubles", c -> c.probeAnchors = new double[0]),
                refusal("refCount -1", c -> c.refCount = -1),
                refusal("probeCount -1", c -> c.probeCount = -1),
                refusal("probeCount MIN_VALUE", c -> c.probeCount = Integer.MIN_VALUE),
                // Room for every record but the anchors' three: read fits, write-back would not.
                refusal("refElements of 9 x refCount",
                        c -> c.refElements = shortened(c.refElements, 3 * RECORD)),
                refusal("refElements one double short",
                        c -> c.refElements = shortened(c.refElements, 1)),
                refusal("probeElements one double short",
                        c -> c.probeElements = shortened(c.probeElements, 1)),
                refusal("refCount 998", c -> {
                    c.refCount = 998;
                    c.refElements = new double[RECORD * (998 + 3)];
                }),
                refusal("refCount MAX_VALUE", c -> c.refCount = Integer.MAX_VALUE),
                // 9 x (count + 3) wraps to negative in 32 bits.
                refusal("probeCount MAX_VALUE", c -> c.probeCount = Integer.MAX_VALUE),
                // 9 x (count + 3) wraps to 32 in 32 bits, which the array would hold.
                refusal("probeCount 477218589", c -> c.probeCount = 477218589),
                refusal("pairCodes shorter than probeCount + 3",
                        c -> c.pairCodes = Arrays.copyOf(c.pairCodes, 5)),
                refusal("pairCodes empty", c -> c.pairCodes = new int[0]));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusals")
    void refusedCallReturnsNaNAndChangesNothing(String name, Consumer<Fixtures.Call> breakLimit) {
        Fixtures.Call call = valid();
        breakLimit.accept(call);
        Fixtures.Call before = call.copy();

        double score = call.run();

        assertTrue(Double.isNaN(score), "score " + score);
        assertTrue(call.sameArrays(before), "an array changed");
    }

    private static Arguments refusal(String name, Consumer<Fixtures.Call> breakLimit) {
        return Arguments.of(name, breakLimit);
    }

    private static double[] shortened(double[] a, int by) {
        return Arrays.copyOf(a, a.length - by);
    }
}
