import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * A soak on the real JVM: 16 threads make 1,000 calls each, valid and refused ones interleaved,
 * hostile values among the valid ones. Every valid call must give the bits of the same call made
 * alone, every refused one NaN with its arrays unchanged, and the process's resident memory must
 * stay flat once the JVM has warmed up: a call that leaked an obtained array or a buffer of its
 * own would grow it by megabytes over the run.
 */
class SoakTest {
    private static final int THREADS = 16;
    private static final int CALLS_PER_THREAD = 1_000;
    private static final int WARM_UP_CALLS = 200;
    /** Spare doubles at the end of every element array of a valid call: 16 KB. */
    private static final int SPARE = 2048;
    /**
     * Allowed growth of VmRSS from the end of the warm-up to the end of the run. Over the 12,800
     * calls after the warm-up, the valid ones obtain some 200 MB of element arrays, so a call
     * that leaked one of the JVM's copies would leak about 100 MB.
     */
    private static final long MAX_GROWTH_KB = 16 * 1024;

    /** A call as made, and what it left when it ran alone. */
    private record Expected(Fixtures.Call input, double score, Fixtures.Call output) {}

    private static Fixtures.Call refused(Fixtures.Call call, Consumer<Fixtures.Call> breakLimit) {
        breakLimit.accept(call);
        return call;
    }

    private static List<Fixtures.Call> calls() {
        Fixtures.Settings d = Fixtures.Settings.DEFAULT;
        double nan = Double.NaN;
        double inf = Double.POSITIVE_INFINITY;
        return List.of(
                Fixtures.workedExample(d),
                refused(Fixtures.shuffled(d), c -> c.refElements = null),
                Fixtures.shuffled(d),
                refused(Fixtures.shuffled(d), c -> c.probeCount = -1),
                Fixtures.workedExample(d.withMode(0)),
                refused(Fixtures.workedExample(d), c -> c.pairCodes = new int[4]),
                Fixtures.shuffled(d.withMode(3).withMaxValueDiff(nan)),
                refused(Fixtures.shuffled(d), c -> {
                    c.refCount = 998;
                    c.refElements = new double[Fixtures.RECORD * (998 + 3)];
                }),
                Fixtures.shuffled(new Fixtures.Settings(1, 0.01, 1.5, nan, nan, nan, 0.25)),
                refused(Fixtures.shuffled(d),
                        c -> c.probeElements = Arrays.copyOf(c.probeElements, 8)),
                Fixtures.workedExample(new Fixtures.Settings(2, inf, 1.5, -inf, 40, 0.666, 0.25)),
                refused(Fixtures.shuffled(d), c -> c.probeCount = Integer.MAX_VALUE),
                Fixtures.scattered(20240611L, d));
    }

    @Test
    @Timeout(value = 10, unit = TimeUnit.MINUTES)
    void manyThreadsOfMixedCallsKeepTheirResultsAndTheirMemory() throws Exception {
        Path status = Path.of("/proc/self/status");
        assumeTrue(Files.isReadable(status), "resident memory is read from /proc/self/status");

        List<Expected> expected = new ArrayList<>();
        for (Fixtures.Call call : calls()) {
            withSpareRoom(call);
            Fixtures.Call output = call.copy();
            expected.add(new Expected(call, output.run(), output));
        }

        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            // Each thread's working copies, made once: a new array per call would make the Java
            // heap grow and hide the native memory in the measurement.
            List<List<Fixtures.Call>> work = new ArrayList<>();
            for (int t = 0; t < THREADS; ++t) {
                List<Fixtures.Call> mine = new ArrayList<>();
                for (Expected e : expected) mine.add(e.input().copy());
                work.add(mine);
            }

            runPhase(pool, expected, work, 0, WARM_UP_CALLS);
            long before = residentKb(status);
            runPhase(pool, expected, work, WARM_UP_CALLS, CALLS_PER_THREAD);
            long after = residentKb(status);

            System.out.printf("soak: VmRSS %d kB after %d warm-up calls, %d kB after %d calls%n",
                    before, THREADS * WARM_UP_CALLS, after, THREADS * CALLS_PER_THREAD);
            // Under AddressSanitizer freed memory waits in its quarantine (256 MB) before it is
            // reused, so resident memory grows whether or not anything leaks; the sanitizer
            // itself guards that run.
            if (!underAddressSanitizer()) {
                assertTrue(after - before <= MAX_GROWTH_KB,
                        "VmRSS grew by " + (after - before) + " kB, from " + before + " kB");
            }
        } finally {
            pool.shutdownNow();
        }
    }

    /** Calls from to end - 1 of every thread; thread t starts its round of calls at call t. */
    private static void runPhase(ExecutorService pool, List<Expected> expected,
            List<List<Fixtures.Call>> work, int from, int end) throws Exception {
        List<Future<String>> outcomes = new ArrayList<>();
        for (int t = 0; t < THREADS; ++t) {
            int thread = t;
            outcomes.add(pool.submit(() -> {
                for (int n = from; n < end; ++n) {
                    int which = (thread + n) % expected.size();
                    String failure = callAndCheck(expected.get(which), work.get(thread).get(which));
                    if (!failure.isEmpty()) return "call " + n + " (" + which + "): " + failure;
                }
                return "";
            }));
        }
        for (int t = 0; t < THREADS; ++t) {
            assertEquals("", outcomes.get(t).get(), "thread " + t);
        }
    }

    private static String callAndCheck(Expected e, Fixtures.Call call) {
        reset(call, e.input());
        double score = call.run();
        if (Double.doubleToRawLongBits(score) != Double.doubleToRawLongBits(e.score())) {
            return "score " + score + ", alone " + e.score();
        }
        return call.sameArrays(e.output()) ? "" : "the arrays differ from those of the call alone";
    }

    /** Room that no call writes: it only makes the JVM's copies of the arrays larger. */
    private static void withSpareRoom(Fixtures.Call call) {
        if (call.refElements != null && call.refElements.length >= Fixtures.RECORD * 3) {
            call.refElements = Arrays.copyOf(call.refElements, call.refElements.length + SPARE);
        }
        if (call.probeElements != null && call.probeElements.length >= Fixtures.RECORD * 3) {
            call.probeElements =
                    Arrays.copyOf(call.probeElements, call.probeElements.length + SPARE);
        }
    }

    /** Puts the input's contents back into the working copy's arrays. */
    private static void reset(Fixtures.Call call, Fixtures.Call input) {
        copy(input.refAnchors, call.refAnchors);
        copy(input.refElements, call.refElements);
        copy(input.probeAnchors, call.probeAnchors);
        copy(input.probeElements, call.probeElements);
        if (input.pairCodes != null) {
            System.arraycopy(input.pairCodes, 0, call.pairCodes, 0, input.pairCodes.length);
        }
    }

    private static void copy(double[] from, double[] to) {
        if (from != null) System.arraycopy(from, 0, to, 0, from.length);
    }

    private static boolean underAddressSanitizer() {
        String preload = System.getenv("LD_PRELOAD");
        return preload != null && preload.contains("libasan");
    }

    private static long residentKb(Path status) throws IOException {
        System.gc();
        for (String line : Files.readAllLines(status)) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        throw new IOException("no VmRSS in " + status);
    }
}
