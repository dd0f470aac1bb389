// Host benchmark, run by scripts/bench.d/host under a private display and
// keyring: the bridge's figures beside a bare WebKit host and direct C++
// requests, then the page's figures beside MiniBrowser on the same page.
// Figures only; nothing here fails on a target.
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Driver } from '../src/webdriver.ts';
import { bridgeFigures } from './bridge-figures.ts';
import { screenFigures } from './screen-figures.ts';
import { notMeasured } from './table.ts';

const [build, repo] = process.argv.slice(2);
// For comparing two builds of the app against the same references in one
// sitting: VELMAR_BENCH_APP names another velmar_desktop of the same
// configuration, VELMAR_BENCH_ONLY=bridge, =screens, =start (the start figures
// alone), =clicks (the screens clicked through quickly, alone) or =rounds (the
// memory through the rounds of every screen, beside the bare host) runs a part.
const app = process.env.VELMAR_BENCH_APP ?? join(build, 'desktop/velmar_desktop');
const only = process.env.VELMAR_BENCH_ONLY;
const floor = join(build, 'desktop/velmar_bridge_floor');
const apiFloor = join(build, 'desktop/velmar_api_floor');
const helper = join(build, 'desktop/velmar_host_bench');
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const baseUrl = readFileSync(join(build, 'CMakeCache.txt'), 'utf8').match(
  /^VELMAR_BASE_URL:STRING=(.*)$/m,
)?.[1];

async function main(): Promise<void> {
  if (!baseUrl || !existsSync(app) || !existsSync(floor)) {
    notMeasured('host figures', 'the app is not built (make build)', '—');
    return;
  }
  if (!/^http:\/\/(127\.0\.0\.1|localhost):\d+$/.test(baseUrl)) {
    notMeasured('host figures', `the build's base URL ${baseUrl} is not a loopback port`, '—');
    return;
  }
  const pageDir = existsSync(join(build, 'ui/dist/index.html')) ? join(build, 'ui/dist') : undefined;
  const work = await mkdtemp(join(tmpdir(), 'velmar-bench-'));
  const driver = await Driver.start();
  try {
    if (only === undefined || only === 'bridge') {
      console.log('host: bridge');
      await bridgeFigures(driver, {
        app,
        floor,
        apiFloor,
        helper: existsSync(helper) ? helper : undefined,
        baseUrl,
        work,
      });
    }
    if (only !== 'bridge') {
      const part = only === 'start' || only === 'clicks' || only === 'rounds' ? only : 'all';
      console.log('host: page with data');
      await screenFigures(driver, { app, floor, miniBrowser, pageDir, baseUrl, work, part });
    }
  } finally {
    await driver.stop();
    await rm(work, { recursive: true, force: true });
  }
}

await main();
