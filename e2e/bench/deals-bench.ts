// Deals table benchmark: the deals list is unpaged, so a large agency gets every
// deal at once. For 200, 2,000 and 10,000 deals served by the demo server, the
// time from the deals answer reaching the page to the table painted, in the real
// window, and the memory of the page's web process after each. Beside it, as the
// reference of the same run, the same rows written as a plain HTML table in the
// same window. Run by scripts/bench.d/deals under a private display and keyring.
// Figures only; nothing here fails on a target.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { Harness } from '../src/harness.ts';
import { scratchFolder } from '../src/scratch.ts';

const [build] = process.argv.slice(2);
const app = join(build, 'desktop/velmar_desktop');
const baseUrl = readFileSync(join(build, 'CMakeCache.txt'), 'utf8').match(/^VELMAR_BASE_URL:STRING=(.*)$/m)?.[1];
const SIZES = [200, 2000, 10000];
const RUNS = 3;
const GOAL_MS = 1000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Stamps the time the deals answer reaches the page (after the bridge hands it
// over), then the first moment after the table of the whole answer was painted
// (its row count says every deal, its first rows are in): a frame callback once
// they are, then a task after that frame. The table renders the rows in view, so
// that is what the user sees at that moment. The
// result lands in window.__dealsPainted; the route is changed afterwards, since
// a navigation drops a pending WebDriver script.
const MEASURE = `
  const [count] = arguments;
  const handler = window.webkit.messageHandlers.velmar;
  const post = handler.__post ?? (handler.__post = handler.postMessage.bind(handler));
  let arrived;
  window.__dealsPainted = null;
  handler.postMessage = (text) => {
    const reply = post(text);
    const { cmd, args } = JSON.parse(text);
    if (cmd === 'api_request' && String(args.path).startsWith('/api/v1/deals')) {
      reply.then(() => { arrived = performance.now(); });
    }
    return reply;
  };
  const observer = new MutationObserver(() => {
    const table = document.querySelector('.content table[aria-rowcount]');
    if (!table || table.getAttribute('aria-rowcount') !== String(count + 1) ||
        !table.querySelector('tbody tr[aria-rowindex]') || arrived === undefined) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => {
      handler.postMessage = post;
      window.__dealsPainted = performance.now() - arrived;
    }, 0));
  });
  observer.observe(document.body, { childList: true, subtree: true });`;

// The floor: the same number of rows and cells as one HTML string in the same
// window. Polled like the measure: WebDriver drops pending scripts after a navigation.
const REFERENCE = `
  const [count] = arguments;
  window.__plainPainted = null;
  const cells = '<td>3-комн. квартира, 83.5 м²</td><td>Продажа</td><td class="t-num">32 230 000 ₽</td>' +
    '<td class="muted">Елена Кузнецова</td><td class="muted">Центральный офис</td>' +
    '<td><span class="badge ok">Завершена</span></td><td class="muted t-date">03.02.2025</td>';
  const box = document.createElement('div');
  box.className = 'card';
  box.style.cssText = 'position:absolute;left:0;top:0;width:900px;z-index:-1';
  const t0 = performance.now();
  box.innerHTML = '<table><tbody>' + ('<tr class="clickable" tabindex="0">' + cells + '</tr>').repeat(count) + '</tbody></table>';
  document.body.append(box);
  requestAnimationFrame(() => setTimeout(() => {
    const ms = performance.now() - t0;
    box.remove();
    window.__plainPainted = ms;
  }, 0));`;

function children(): Map<number, number[]> {
  const map = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      map.set(ppid, [...(map.get(ppid) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  return map;
}

/** PSS in kB of the app's web process (where the page lives). */
function webProcessPssKb(appPid: number): number {
  const map = children();
  const queue = [...(map.get(appPid) ?? [])];
  while (queue.length) {
    const pid = queue.pop()!;
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim().startsWith('WebKitWebProces')) {
        return Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
      }
    } catch {
      // gone meanwhile
    }
    queue.push(...(map.get(pid) ?? []));
  }
  return 0;
}

async function main(): Promise<void> {
  if (!baseUrl || !existsSync(app)) {
    console.log('deals: build the app first (make build)');
    return;
  }
  // A wrapper tells the app's process id (exec keeps it).
  const work = await scratchFolder('velmar-deals-bench-');
  const wrapper = join(work, 'velmar_desktop');
  await writeFile(wrapper, `#!/bin/sh\necho $$ > "${wrapper}.pid"\nexec "${app}" "$@"\n`, { mode: 0o755 });
  process.env.VELMAR_DESKTOP_BINARY = wrapper;
  process.env.VELMAR_BASE_URL = baseUrl;
  process.env.VELMAR_ARTIFACTS_DIR ??= join(work, 'artifacts');

  const harness = new Harness('deals-bench.test.ts');
  try {
    await harness.start();
    await harness.signIn();
    const session = harness.app.session;
    const appPid = Number((await readFile(`${wrapper}.pid`, 'utf8')).trim());
    const lines: string[] = [];
    const perThousand: number[] = [];
    for (const size of SIZES) {
      await harness.server.benchDeals(size);
      const ours: number[] = [];
      const plain: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        await session.execute(`location.hash = '#/dashboard';`);
        await harness.page.waitForText('Дашборд', 'h1');
        await session.execute(MEASURE, [size]);
        await session.execute(`location.hash = '#/deals';`);
        ours.push(await harness.page.waitForScript<number>('the deals table', 'return window.__dealsPainted;', [], 300000));
        await session.execute(REFERENCE, [size]);
        plain.push(await harness.page.waitForScript<number>('the plain table', 'return window.__plainPainted;', [], 300000));
      }
      await sleep(1000);
      const pss = webProcessPssKb(appPid);
      const ms = median(ours);
      const ref = median(plain);
      perThousand.push((ms / size) * 1000);
      lines.push(
        `  ${String(size).padStart(6)} deals: answer to painted table ${ms.toFixed(0)} ms ` +
          `(plain HTML table ${ref.toFixed(0)} ms, ratio ${(ms / ref).toFixed(2)}×), ` +
          `web process PSS after ${(pss / 1024).toFixed(0)} MB`,
      );
    }
    const largest = SIZES.length - 1;
    console.log(`deals table (real window, ${RUNS} runs each, medians)`);
    lines.forEach((line) => console.log(line));
    console.log(
      `  10000 deals painted in ${(perThousand[largest] * 10).toFixed(0)} ms (goal < ${GOAL_MS} ms); ` +
        `cost per 1000 rows ${perThousand.map((v) => v.toFixed(0)).join(' / ')} ms at ${SIZES.join(' / ')} ` +
        `(linear or better when it does not grow)`,
    );
  } finally {
    await harness.stop();
  }
}

await main();
