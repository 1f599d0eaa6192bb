// Whether the suites that drive headless Chromium can run here: Debian's
// Chromium, and the Playwright client that drives it.

import { existsSync } from 'node:fs';

const CHROMIUM = '/usr/bin/chromium';

/**
 * Why Chromium cannot be driven here, or null.
 * @returns {Promise<string | null>}
 */
export async function chromiumMissing() {
  if (!existsSync(CHROMIUM)) return `no Chromium at ${CHROMIUM}`;
  try {
    await import('playwright-core');
  } catch {
    return 'playwright-core is not installed (run scripts/setup)';
  }
  return null;
}
