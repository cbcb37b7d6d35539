import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/**
 * compareTwo from many Java threads at once, each with its own settings and prints: every
 * result must equal that of the same call made alone, to the bit. Settings leaking from one
 * thread's call into another's would change the scores, the codes or the write-back.
 */
class ConcurrencyTest {
    private static final int THREADS = 12;
    private static final int CALLS_PER_THREAD = 60;
    private static final long SEED = 20240611L;

    /** A call as made, and what it left when it ran alone. */
    private record Expected(Fixtures.Call input, double score, Fixtures.Call output) {}

    @Test
    void concurrentCallsGiveTheResultsOfCallsMadeAlone() throws Exception {
        Fixtures.Settings d = Fixtures.Settings.DEFAULT;
        // Twelve calls whose results differ with their settings: the same prints under
        // different modes and thresholds.
        List<Fixtures.Call> calls = List.of(
                Fixtures.scattered(SEED, d),
                Fixtures.scattered(SEED, d.withMode(0)),
                Fixtures.scattered(SEED, d.withMode(2)),
                Fixtures.scattered(SEED, d.withMode(3)),
                Fixtures.scattered(SEED, d.withMode(3).withMaxValueDiff(0.1)),
                Fixtures.scattered(SEED, d.withMaxAngleDiff(10)),
                Fixtures.scattered(SEED + 1, d),
                Fixtures.scattered(SEED + 1, d.withMode(2)),
                Fixtures.workedExample(d),
                Fixtures.workedExample(d.withMode(0)),
                Fixtures.workedExample(d.withMaxAngleDiff(30)),
                Fixtures.shuffled(d));
        assertEquals(THREADS, calls.size());

        List<Expected> expected = new ArrayList<>();
        for (Fixtures.Call call : calls) {
            Fixtures.Call output = call.copy();
            expected.add(new Expected(call, output.run(), output));
        }
        // The test can only see a leak between calls whose results differ.
        for (int i : new int[] {1, 2, 3, 4, 5}) {
            assertNotEquals(expected.get(0).score(), expected.get(i).score(), "call " + i);
        }
        assertNotEquals(expected.get(3).score(), expected.get(4).score());
        assertNotEquals(expected.get(8).score(), expected.get(9).score());
        assertNotEquals(expected.get(8).score(), expected.get(10).score());

        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            CyclicBarrier start = new CyclicBarrier(THREADS);
            List<Future<String>> outcomes = new ArrayList<>();
            for (Expected e : expected) {
                outcomes.add(pool.submit(() -> {
                    start.await();
                    for (int n = 0; n < CALLS_PER_THREAD; ++n) {
                        Fixtures.Call call = e.input().copy();
                        double score = call.run();
                        if (Double.doubleToRawLongBits(score)
                                != Double.doubleToRawLongBits(e.score())) {
                            return "call " + n + ": score " + score + ", alone " + e.score();
                        }
                        if (!call.sameArrays(e.output())) {
                            return "call " + n + ": the arrays differ from those of the call alone";
                        }
                    }
                    return "";
                }));
            }
            for (int i = 0; i < outcomes.size(); ++i) {
                String failure = outcomes.get(i).get();
                assertTrue(failure.isEmpty(), "thread " + i + " (seed " + SEED + "): " + failure);
            }
        } finally {
            pool.shutdownNow();
        }
    }
}
