// Host benchmark: start to first paint and memory beside MiniBrowser on the
// same page, bridge round trips beside direct C++ requests, auth_status
// latency. Run by scripts/bench.d/host under a private display and keyring.
// Figures only; nothing here fails on a target.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { Driver, Session } from '../src/webdriver.ts';

const [build, repo] = process.argv.slice(2);
const app = join(build, 'desktop/velmar_desktop');
const helper = join(build, 'desktop/velmar_host_bench');
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const baseUrl = readFileSync(join(build, 'CMakeCache.txt'), 'utf8').match(
  /^VELMAR_BASE_URL:STRING=(.*)$/m,
)?.[1];
const RUNS = 5;
const REQUESTS = 1000;
const STATUS_CALLS = 2000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value: number) => `${value.toFixed(1)} ms`;
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}×`;

// A wrapper records the exact moment the program is started (exec keeps the pid).
async function startStamp(dir: string, binary: string): Promise<string> {
  const wrapper = join(dir, `start-${binary.split('/').pop()}`);
  await writeFile(
    wrapper,
    `#!/bin/sh\necho "$$ $(date +%s%N)" > "${wrapper}.stamp"\nexec "${binary}" "$@"\n`,
    { mode: 0o755 },
  );
  return wrapper;
}

async function readStamp(wrapper: string): Promise<{ pid: number; startMs: number }> {
  const [pid, ns] = (await readFile(`${wrapper}.stamp`, 'utf8')).trim().split(' ');
  return { pid: Number(pid), startMs: Number(BigInt(ns) / 1000n) / 1000 };
}

// PSS of a process and every descendant (its web and network processes).
function pssKb(root: number): number {
  const parents = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(ppid, [...(parents.get(ppid) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const queue = [root];
  while (queue.length) {
    const pid = queue.pop()!;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(rollup.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
    queue.push(...(parents.get(pid) ?? []));
  }
  return total;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
};

// Serves the page folder to MiniBrowser, with a first-paint report added.
function pageServer(dir: string, onPaint: (epochMs: number) => void): Promise<Server> {
  const report = `<script>new PerformanceObserver((list) => { for (const e of list.getEntries())
    if (e.name === 'first-contentful-paint') fetch('/__paint?t=' + (performance.timeOrigin + e.startTime));
  }).observe({ type: 'paint', buffered: true });</script>`;
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent((req.url ?? '/').split('?')[0]);
    if (path === '/__paint') {
      onPaint(Number(new URL(req.url ?? '', 'http://x').searchParams.get('t')));
      res.end();
      return;
    }
    const file = join(dir, path === '/' ? '/index.html' : path);
    if (!file.startsWith(dir) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    let body: Buffer | string = await readFile(file);
    if (file.endsWith('index.html')) body = body.toString().replace('<head>', `<head>${report}`);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await exited;
}

// undefined when the port is taken (the app's base URL fixes it).
async function startHelperServer(port: number): Promise<ChildProcess | undefined> {
  const child = spawn(helper, ['serve', String(port)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout! });
  for await (const line of lines) if (line === 'ready') return child;
  return undefined;
}

async function direct(inFlight: number): Promise<number> {
  const child = spawn(helper, ['direct', baseUrl!, String(REQUESTS), String(inFlight)]);
  let out = '';
  child.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()));
  await new Promise((resolve) => child.once('exit', resolve));
  return Number(out.trim());
}

async function main(): Promise<void> {
  if (!baseUrl || !existsSync(app) || !existsSync(helper)) {
    console.log('host: build the app first (make build)');
    return;
  }
  const pageDir = existsSync(join(build, 'ui/dist/index.html'))
    ? join(build, 'ui/dist')
    : join(repo, 'desktop/fallback-page');
  const work = await mkdtemp(join(tmpdir(), 'velmar-bench-'));
  const port = Number(new URL(baseUrl).port);
  const crm = await startHelperServer(port);
  if (!crm) {
    console.log(`host: skipped, port ${port} of the build's base URL is in use`);
    return;
  }
  const driver = await Driver.start();
  try {
    // 1. Start to first paint, and memory after load: the app.
    const appPaint: number[] = [];
    const appPss: number[] = [];
    const appWrapper = await startStamp(work, app);
    for (let run = 0; run < RUNS; run++) {
      const session = await Session.create(driver, {
        'webkitgtk:browserOptions': { binary: appWrapper, args: ['--automation'] },
      });
      const { pid, startMs } = await readStamp(appWrapper);
      let paint: number | undefined;
      for (let i = 0; i < 100 && paint === undefined; i++) {
        paint = await session.execute<number | undefined>(
          `const e = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
           return e ? performance.timeOrigin + e.startTime : undefined;`,
        );
        if (paint === undefined) await sleep(50);
      }
      if (paint !== undefined) appPaint.push(paint - startMs);
      await sleep(2000);
      appPss.push(pssKb(pid));
      await session.close();
    }

    // The same for MiniBrowser on the same page, served over loopback.
    const mbPaint: number[] = [];
    const mbPss: number[] = [];
    const mbWrapper = await startStamp(work, miniBrowser);
    for (let run = 0; run < RUNS; run++) {
      let painted!: (t: number) => void;
      const paintedAt = new Promise<number>((resolve) => (painted = resolve));
      const server = await pageServer(pageDir, (t) => painted(t));
      const address = server.address();
      const url = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`;
      const child = spawn(mbWrapper, [url], { stdio: 'ignore' });
      const paint = await Promise.race([paintedAt, sleep(20000).then(() => undefined)]);
      const { pid, startMs } = await readStamp(mbWrapper);
      if (paint !== undefined) mbPaint.push(paint - startMs);
      await sleep(2000);
      mbPss.push(pssKb(pid));
      await stopChild(child);
      server.close();
    }

    // 2. Bridge round trips beside direct C++, then auth_status.
    const session = await Session.create(driver, {
      'webkitgtk:browserOptions': { binary: app, args: ['--automation'] },
    });
    await sleep(500);
    const invoke = `const call = (cmd, args) => window.webkit.messageHandlers.velmar
      .postMessage(JSON.stringify({ cmd, args })).then((reply) => JSON.parse(reply));`;
    await session.executeAsync(
      `${invoke} const done = arguments[arguments.length - 1];
       call('login', { email: 'bench@velmar.test', password: 'bench' }).then(done, (e) => done(String(e)));`,
    );
    const bridge = async (inFlight: number) =>
      session.executeAsync<number>(
        `${invoke} const [count, inFlight, done] = arguments;
         let next = 0;
         const worker = async () => {
           while (next < count) {
             next++;
             await call('api_request', { method: 'GET', path: '/api/v1/bench', body: null });
           }
         };
         const t0 = performance.now();
         Promise.all(Array.from({ length: inFlight }, worker))
           .then(() => done(performance.now() - t0), (e) => done(-1));`,
        [REQUESTS, inFlight],
      );
    const rows: string[] = [];
    for (const inFlight of [1, 32]) {
      await bridge(inFlight); // warm-up
      const viaBridge = await bridge(inFlight);
      const straight = await direct(inFlight);
      rows.push(
        `  ${REQUESTS} api_request, ${String(inFlight).padStart(2)} in flight: bridge ${ms(viaBridge)}, ` +
          `direct C++ ${ms(straight)}, ratio ${ratio(viaBridge, straight)} (goal ≤ 1.5×), ` +
          `bridge cost ${((viaBridge - straight) / REQUESTS).toFixed(3)} ms a call`,
      );
    }
    // The page's clock ticks in whole milliseconds, so calls are timed in
    // batches of 50 and the median is taken over the batches.
    const status = await session.executeAsync<{ median: number; mean: number }>(
      `${invoke} const [count, batch, done] = arguments;
       (async () => {
         const perCall = [];
         const t0 = performance.now();
         for (let i = 0; i < count; i += batch) {
           const t = performance.now();
           for (let j = 0; j < batch; j++) await call('auth_status', {});
           perCall.push((performance.now() - t) / batch);
         }
         const total = performance.now() - t0;
         perCall.sort((a, b) => a - b);
         done({ median: perCall[perCall.length >> 1], mean: total / count });
       })();`,
      [STATUS_CALLS, 50],
    );
    await session.close();

    const fmtMb = (kb: number) => `${(kb / 1024).toFixed(0)} MB`;
    console.log(`host (page: ${pageDir.replace(repo + '/', '')}, ${RUNS} runs each, medians)`);
    console.log(
      `  start to first paint: app ${ms(median(appPaint))}, MiniBrowser ${ms(median(mbPaint))}, ` +
        `ratio ${ratio(median(appPaint), median(mbPaint))} (goal ≤ 1.2×)`,
    );
    console.log(
      `  PSS host+web+network after load: app ${fmtMb(median(appPss))}, MiniBrowser ` +
        `${fmtMb(median(mbPss))}, ratio ${ratio(median(appPss), median(mbPss))} (goal ≤ 1.05×)`,
    );
    rows.forEach((row) => console.log(row));
    console.log(
      `  ${STATUS_CALLS} sequential auth_status: median ${status.median.toFixed(3)} ms, ` +
        `mean ${status.mean.toFixed(3)} ms (goal ≤ 0.2 ms; median over batches of 50)`,
    );
  } finally {
    await driver.stop();
    crm.stdin?.end();
    await stopChild(crm);
  }
}

await main();
