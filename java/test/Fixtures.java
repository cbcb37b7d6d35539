import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Random;

/** Prints, settings and calls shared by the test classes. */
final class Fixtures {
    private Fixtures() {}

    static final int RECORD = 9;
    /** The first eight doubles of a record that no call has written yet. */
    static final double UNWRITTEN = -7777.0;
    /** What a pair-code entry holds before a call. */
    static final int UNSET_CODE = 424242;

    /** Anchors (0, 0), (100, 0), (0, 100). */
    static final double[] TRIANGLE = {0, 0, 100, 0, 0, 100};

    record Settings(
            int mode,
            double spreadFactor,
            double ratioTestFactor,
            double minAreaRatio,
            double maxAngleDiff,
            double minAxisRatio,
            double maxValueDiff) {
        static final Settings DEFAULT = new Settings(1, 0.01, 1.5, 0.5, 40.0, 0.666, 0.25);

        Settings withMode(int m) {
            return new Settings(m, spreadFactor, ratioTestFactor, minAreaRatio, maxAngleDiff,
                    minAxisRatio, maxValueDiff);
        }

        Settings withMaxAngleDiff(double d) {
            return new Settings(mode, spreadFactor, ratioTestFactor, minAreaRatio, d,
                    minAxisRatio, maxValueDiff);
        }

        Settings withMaxValueDiff(double d) {
            return new Settings(mode, spreadFactor, ratioTestFactor, minAreaRatio, maxAngleDiff,
                    minAxisRatio, d);
        }
    }

    /** One compareTwo call: its settings and its arrays, which the call changes. */
    static final class Call {
        Settings settings;
        double[] refAnchors;
        int refCount;
        double[] refElements;
        double[] probeAnchors;
        int probeCount;
        double[] probeElements;
        int[] pairCodes;

        Call(Settings settings, double[] refAnchors, int refCount, double[] refElements,
                double[] probeAnchors, int probeCount, double[] probeElements, int codes) {
            this.settings = settings;
            this.refAnchors = refAnchors;
            this.refCount = refCount;
            this.refElements = refElements;
            this.probeAnchors = probeAnchors;
            this.probeCount = probeCount;
            this.probeElements = probeElements;
            this.pairCodes = new int[codes];
            Arrays.fill(pairCodes, UNSET_CODE);
        }

        /** A deep copy: the copy's call leaves this one's arrays alone. */
        Call copy() {
            Call c = new Call(settings, clone(refAnchors), refCount, clone(refElements),
                    clone(probeAnchors), probeCount, clone(probeElements), 0);
            c.pairCodes = pairCodes == null ? null : pairCodes.clone();
            return c;
        }

        double run() {
            Settings s = settings;
            return FingerPrint.compareTwo(s.mode(), s.spreadFactor(), s.ratioTestFactor(),
                    s.minAreaRatio(), s.maxAngleDiff(), s.minAxisRatio(), s.maxValueDiff(),
                    refAnchors, refCount, refElements, probeAnchors, probeCount, probeElements,
                    pairCodes);
        }

        /** True iff every array holds exactly what the other's holds (NaN equal to NaN). */
        boolean sameArrays(Call o) {
            return Arrays.equals(refAnchors, o.refAnchors)
                    && Arrays.equals(refElements, o.refElements)
                    && Arrays.equals(probeAnchors, o.probeAnchors)
                    && Arrays.equals(probeElements, o.probeElements)
                    && Arrays.equals(pairCodes, o.pairCodes);
        }

        private static double[] clone(double[] a) {
            return a == null ? null : a.clone();
        }
    }

    /**
     * An element record centred on (cx, cy): the first axis of length longAxis, the second of
     * length shortAxis along angleDegrees (so the element's orientation is angleDegrees when it
     * is elongated enough), then the value.
     */
    static double[] element(double cx, double cy, double longAxis, double shortAxis,
            double angleDegrees, double value) {
        double a = Math.toRadians(angleDegrees);
        double sx = Math.cos(a) * shortAxis / 2;
        double sy = Math.sin(a) * shortAxis / 2;
        double lx = -Math.sin(a) * longAxis / 2;
        double ly = Math.cos(a) * longAxis / 2;
        return new double[] {cx - lx, cy - ly, cx + lx, cy + ly, cx - sx, cy - sy, cx + sx,
            cy + sy, value};
    }

    /**
     * An element array of the given records followed by three more (the room the write-back
     * needs), each of those UNWRITTEN with a ninth double of its own.
     */
    static double[] withRoom(double[]... records) {
        return withRoom(List.of(records));
    }

    static double[] withRoom(List<double[]> records) {
        double[] out = new double[RECORD * (records.size() + 3)];
        for (int i = 0; i < records.size(); ++i) {
            System.arraycopy(records.get(i), 0, out, RECORD * i, RECORD);
        }
        for (int k = records.size(); k < records.size() + 3; ++k) {
            Arrays.fill(out, RECORD * k, RECORD * k + 8, UNWRITTEN);
            out[RECORD * k + 8] = 1000 + k;
        }
        return out;
    }

    static double[] translated(double[] anchors, double dx, double dy) {
        double[] out = anchors.clone();
        for (int i = 0; i < out.length; i += 2) {
            out[i] += dx;
            out[i + 1] += dy;
        }
        return out;
    }

    /** Record k's first eight doubles. */
    static double[] axisEnds(double[] elements, int k) {
        return Arrays.copyOfRange(elements, RECORD * k, RECORD * k + 8);
    }

    /**
     * The worked example: one reference element X at (50, 50) with orientation 0; two probe
     * elements of the same shape at (52, 50) and (49, 50) with orientation 36; both prints
     * anchored on TRIANGLE. Room for two spare pair codes.
     */
    static Call workedExample(Settings settings) {
        double[] ref = withRoom(element(50, 50, 10, 4, 0, 0));
        double[] probe = withRoom(element(52, 50, 10, 4, 36, 0), element(49, 50, 10, 4, 36, 0));
        return new Call(settings, TRIANGLE.clone(), 1, ref, TRIANGLE.clone(), 2, probe, 7);
    }

    /** The reference records of shuffled(). */
    static final double[][] SHUFFLED_REFERENCE = {
        element(30, 20, 12, 5, 20, 7.5), element(60, 40, 8, 6, 0, 8.5),
        element(20, 70, 16, 4, 120, 9.5)
    };
    static final double SHIFT_X = 10;
    static final double SHIFT_Y = 20;

    /**
     * Three reference elements; the probe is the same print moved by (SHIFT_X, SHIFT_Y),
     * anchors included, with its records in the order 1, 2, 0 of the reference's. Room for
     * two spare pair codes.
     */
    static Call shuffled(Settings settings) {
        double[][] r = SHUFFLED_REFERENCE;
        double[] ref = withRoom(r[0], r[1], r[2]);
        double[] probe = withRoom(moved(r[1]), moved(r[2]), moved(r[0]));
        return new Call(settings, TRIANGLE.clone(), 3, ref,
                translated(TRIANGLE, SHIFT_X, SHIFT_Y), 3, probe, 8);
    }

    private static double[] moved(double[] record) {
        double[] out = record.clone();
        for (int i = 0; i < 8; i += 2) {
            out[i] += SHIFT_X;
            out[i + 1] += SHIFT_Y;
        }
        return out;
    }

    /**
     * A reference of 24 scattered elements and a probe of 20 of them under a rotation, scaling
     * and shift, each element turned and moved a little, values jittered, records shuffled:
     * enough pairs for the triplet search to take a while, and results that depend on every
     * setting.
     */
    static Call scattered(long seed, Settings settings) {
        Random random = new Random(seed);
        double[] refAnchors = {0, 0, 200, 0, 0, 200};
        List<double[]> ref = new ArrayList<>();
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 4; ++j) {
                double longAxis = 6 + 6 * random.nextDouble();
                ref.add(element(20 + 30 * i + 10 * random.nextDouble(),
                        20 + 40 * j + 10 * random.nextDouble(), longAxis,
                        longAxis * (0.3 + 0.6 * random.nextDouble()), 180 * random.nextDouble(),
                        random.nextDouble()));
            }
        }
        double angle = Math.toRadians(8);
        double scale = 1.03;
        double[] t = {scale * Math.cos(angle), -scale * Math.sin(angle), 15,
            scale * Math.sin(angle), scale * Math.cos(angle), -10};
        double[] probeAnchors = new double[6];
        for (int i = 0; i < 6; i += 2) {
            probeAnchors[i] = t[0] * refAnchors[i] + t[1] * refAnchors[i + 1] + t[2];
            probeAnchors[i + 1] = t[3] * refAnchors[i] + t[4] * refAnchors[i + 1] + t[5];
        }
        List<double[]> probe = new ArrayList<>();
        for (double[] r : ref.subList(0, 20)) {
            // Each element turned about its centre by up to 20 degrees and moved by up to 1.5.
            double turn = Math.toRadians(40 * (random.nextDouble() - 0.5));
            double cx = (r[0] + r[2]) / 2;
            double cy = (r[1] + r[3]) / 2;
            double jx = 3 * (random.nextDouble() - 0.5);
            double jy = 3 * (random.nextDouble() - 0.5);
            double[] p = new double[RECORD];
            for (int i = 0; i < 8; i += 2) {
                double x = cx + Math.cos(turn) * (r[i] - cx) - Math.sin(turn) * (r[i + 1] - cy);
                double y = cy + Math.sin(turn) * (r[i] - cx) + Math.cos(turn) * (r[i + 1] - cy);
                p[i] = t[0] * x + t[1] * y + t[2] + jx;
                p[i + 1] = t[3] * x + t[4] * y + t[5] + jy;
            }
            p[8] = r[8] + 0.4 * (random.nextDouble() - 0.5);
            probe.add(p);
        }
        Collections.shuffle(probe, random);
        return new Call(settings, refAnchors, ref.size(), withRoom(ref), probeAnchors,
                probe.size(), withRoom(probe), probe.size() + 3);
    }
}
