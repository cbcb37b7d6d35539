/**
 * Compares two prints in the native library {@code trel_compare}, which this class loads.
 *
 * <p>A print is three anchor points, known to correspond between the two prints, and a set of
 * elements. The anchor array holds six doubles (x0 y0 x1 y1 x2 y2). The element array holds one
 * record of nine doubles per element: the two ends of the first axis (x, y each), the two ends
 * of the second axis, then a value. Indices exchanged with the library count the three anchors
 * first: index {@code j + 3} is element record {@code j}.
 *
 * <p>Calls from several threads may run at the same time.
 */
public final class FingerPrint {
    static {
        System.loadLibrary("trel_compare");
    }

    private FingerPrint() {}

    /**
     * Aligns the probe onto the reference by their anchors, pairs the elements, refines the
     * alignment and returns its score.
     *
     * <p>On return {@code pairCodes} starts with one code {@code probeIndex * 1000 + refIndex}
     * per pair found, in ascending {@code refIndex} order, and holds -1 in every later entry.
     * Records 0 to {@code count + 2} of each element array receive the final axis ends (the
     * first eight doubles of a record): the anchors in records 0 to 2, input record {@code j}
     * in record {@code j + 3}, the probe in the reference's frame. The ninth double of every
     * record is left as it was; the anchor arrays are not changed.
     *
     * @param mode 0 compares nothing, 2 areas, 3 areas and values, any other value areas, axis
     *     ratios and orientations
     * @param spreadFactor pairs lie closer than sqrt(spreadFactor) times the longest side of
     *     the probe's anchor triangle
     * @param ratioTestFactor the nearest candidate must be this much nearer (squared) than the
     *     second-nearest
     * @param minAreaRatio smallest accepted ratio of the smaller area to the larger
     * @param maxAngleDiff largest accepted difference of orientation, in degrees
     * @param minAxisRatio smallest accepted ratio of the two elements' axis ratios
     * @param maxValueDiff largest accepted difference of values (mode 3)
     * @param refAnchors the reference's anchors, 6 doubles
     * @param refCount the reference's element records, 0 to 997
     * @param refElements at least {@code 9 * (refCount + 3)} doubles
     * @param probeAnchors the probe's anchors, 6 doubles
     * @param probeCount the probe's element records, 0 or more
     * @param probeElements at least {@code 9 * (probeCount + 3)} doubles
     * @param pairCodes at least {@code probeCount + 3} entries
     * @return the score, lower is better, 0 a perfect fit, positive infinity when nothing
     *     paired; NaN when the arguments break the limits above (a null array included) or the
     *     call fails, in which case no array is changed and one line goes to standard error,
     *     and also when degenerate prints (such as coincident reference anchors) leave no
     *     number to give: NaN is never a score to rank before a number
     */
    public static native double compareTwo(
            int mode,
            double spreadFactor,
            double ratioTestFactor,
            double minAreaRatio,
            double maxAngleDiff,
            double minAxisRatio,
            double maxValueDiff,
            double[] refAnchors,
            int refCount,
            double[] refElements,
            double[] probeAnchors,
            int probeCount,
            double[] probeElements,
            int[] pairCodes);
}
