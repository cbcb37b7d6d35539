import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledOnOs;
import org.junit.jupiter.api.condition.OS;

/** getUAC through the real library. */
class UpdatesTest {
    @Test
    @EnabledOnOs(OS.LINUX)
    void withoutARegistryTheSettingReadsZero() {
        assertEquals(0, Updates.getUAC());
    }
}
