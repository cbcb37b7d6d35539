/**
 * Reports the Windows User Account Control setting through the native library
 * {@code trel_compare}, which this class loads.
 */
public final class Updates {
    static {
        System.loadLibrary("trel_compare");
    }

    private Updates() {}

    /**
     * Returns the value "EnableLUA" of the system policy key below HKEY_LOCAL_MACHINE: a stored
     * 32-bit number as itself, other data as its first four bytes read little-endian; 0 when the
     * key or value cannot be read, and always 0 where there is no registry. Any thread may call
     * it.
     */
    public static native int getUAC();
}
