// Figures of the page with data, against the demo server seeded as for
// `make run`: start to first paint and to the dashboard with data, memory with
// the dashboard shown, memory after visiting every screen 50 times, and route
// changes to each list screen. The app, MiniBrowser and a bare WebKit host
// take turns, one start each per run; the first run only warms up. The app
// then goes on to four times as many rounds, to show its memory levels off,
// and the bare host is taken through the same rounds as a reference.
// VELMAR_BENCH_RUNS and VELMAR_BENCH_VISITS take fewer when trying a figure out.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { DEMO_ACCOUNT, DemoServer } from '../src/demo-server.ts';
import { Driver, Session } from '../src/webdriver.ts';
import { startPageServer, type PageServer } from './page-server.ts';
import { repaintFigures } from './repaint.ts';
import { memoryByProcess, readStamp, sleep, stampedLauncher, stopChild, type Memory } from './processes.ts';
import {
  CARD_ROUTES,
  LIST_ROUTES,
  PAGE_TIMES,
  SCREEN_STATE,
  SIDEBAR_ROUTES,
  VISIT,
  type ScreenState,
  type Visit,
} from './screens.ts';
import type { Sample } from './stats.ts';
import { boundRow, emit, limitRow, notMeasured, ratioRow } from './table.ts';

const RUNS = Number(process.env.VELMAR_BENCH_RUNS ?? 5);
const VISITS = Number(process.env.VELMAR_BENCH_VISITS ?? 50);
const LONG_VISITS = 4 * VISITS;
// Screens clicked through faster than the server answers them.
const CLICKS = 20;
const CLICK_LATENCY_MS = 600;
const CLICK_EVERY_MS = 120;
const SETTLE_MS = 2000;
const ROUTE_GOAL_MS = 50;

export interface ScreenSetup {
  app: string;
  floor: string;
  miniBrowser: string;
  /** The page's build folder, or undefined when the app embeds the stand-in page. */
  pageDir: string | undefined;
  baseUrl: string;
  work: string;
  /** Every figure, only the start figures, or only the screens clicked through quickly. */
  part: 'all' | 'start' | 'clicks' | 'rounds';
}

const FIGURES = {
  paint: { name: 'start → first paint', goal: '≤ 1.0×' },
  dashboard: { name: 'start → dashboard with data, signed in (vs MiniBrowser first paint)', goal: '≤ 1.5×' },
  pss: { name: 'PSS host + web + network, dashboard shown', goal: '≤ 0.9×' },
  leak: { name: `PSS after every screen ${VISITS} times vs after the first visit`, goal: '≤ 1.1×' },
  route: (route: string) => ({ name: `route change → ${route} painted with data`, goal: `median ≤ ${ROUTE_GOAL_MS} ms` }),
};

const mb = (kb: number) => kb / 1024;
const NODE_COUNT = `return document.getElementsByTagName('*').length;`;
const sample = (unit: Sample['unit']): Sample => ({ values: [], unit });

async function appSession(driver: Driver, binary: string): Promise<Session> {
  return Session.create(driver, { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } });
}

/** Polls the page until the screen in the frame has settled (or the time is up). */
async function settled(session: Session, limitMs = 15000): Promise<ScreenState | 'timeout'> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const state = await session.execute<ScreenState>(SCREEN_STATE).catch(() => 'no-frame' as const);
    if (state !== 'loading' && state !== 'no-frame') return state;
    if (Date.now() > deadline) return 'timeout';
    await sleep(20);
  }
}

async function signIn(driver: Driver, app: string): Promise<void> {
  const session = await appSession(driver, app);
  try {
    await sleep(500);
    const answer = await session.executeAsync<string>(
      `const [args, done] = arguments;
       window.webkit.messageHandlers.velmar.postMessage(JSON.stringify({ cmd: 'login', args }))
         .then(() => done('ok'), (e) => done(String(e)));`,
      [DEMO_ACCOUNT],
    );
    if (answer !== 'ok') throw new Error(`sign-in failed: ${answer}`);
  } finally {
    await session.close();
  }
}

async function crmToken(origin: string): Promise<string> {
  const answer = await fetch(`${origin}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ ...DEMO_ACCOUNT, deviceId: 'desktop' }),
  });
  const { accessToken } = (await answer.json()) as { accessToken?: string };
  if (!accessToken) throw new Error(`the demo server refused the sign-in (${answer.status})`);
  return accessToken;
}

/** Loaded without an error: a table with rows, or a screen whose data is not a table (the roles, the dashboard's tiles). */
const settledWithData = (state: ScreenState | 'timeout') => state === 'rows' || state === 'shown';

interface StartRun {
  paintMs?: number;
  dashboardMs?: number;
  dashboardState: ScreenState | 'timeout';
  pssMb: number;
  rssMb: number;
  /** "name PSS/RSS" in MB for each process of the tree. */
  parts: string;
}

function measurePss(pid: number): { pssMb: number; rssMb: number; parts: string } {
  const parts = memoryByProcess(pid);
  const sum = (key: keyof Memory) => mb([...parts.values()].reduce((a, b) => a + b[key], 0));
  const each = [...parts].map(([name, m]) => `${name} ${mb(m.pss).toFixed(0)}/${mb(m.rss).toFixed(0)}`);
  return { pssMb: sum('pss'), rssMb: sum('rss'), parts: each.join(', ') };
}

async function startApp(driver: Driver, launcher: string): Promise<StartRun> {
  const session = await appSession(driver, launcher);
  try {
    const { pid, startMs } = await readStamp(launcher);
    const dashboardState = await settled(session);
    await sleep(SETTLE_MS / 2); // the last "data shown" mark of the screen lands
    const times = await session.execute<{ paint: number | null; dataShown: number | null }>(PAGE_TIMES);
    await sleep(SETTLE_MS / 2);
    return {
      paintMs: times.paint === null ? undefined : times.paint - startMs,
      dashboardMs:
        settledWithData(dashboardState) && times.dataShown !== null ? times.dataShown - startMs : undefined,
      dashboardState,
      ...measurePss(pid),
    };
  } finally {
    await session.close().catch(() => undefined);
  }
}

/** A program that shows the page server's page: MiniBrowser or the bare host. */
async function startOther(pages: PageServer, launcher: string, args: string[]): Promise<StartRun> {
  const painted = pages.nextPaint();
  const child = spawn(launcher, [...args, pages.url], { stdio: 'ignore' });
  try {
    const paint = await Promise.race([painted, sleep(20000).then(() => undefined)]);
    const { pid, startMs } = await readStamp(launcher);
    await sleep(SETTLE_MS);
    return { paintMs: paint === undefined ? undefined : paint - startMs, dashboardState: 'shown', ...measurePss(pid) };
  } finally {
    await stopChild(child);
  }
}

function startRows(app: StartRun[], miniBrowser: StartRun[], floor: StartRun[]): void {
  const values = (runs: StartRun[], pick: (run: StartRun) => number | undefined, unit: Sample['unit']) => {
    const picked = runs.map(pick);
    return picked.every((v) => v !== undefined) ? { values: picked as number[], unit } : undefined;
  };
  const appPaint = values(app, (r) => r.paintMs, 'ms');
  const mbPaint = values(miniBrowser, (r) => r.paintMs, 'ms');
  const floorPaint = values(floor, (r) => r.paintMs, 'ms');
  if (!appPaint) notMeasured(FIGURES.paint.name, 'the app reported no first paint in some run', FIGURES.paint.goal);
  else if (!mbPaint) notMeasured(FIGURES.paint.name, 'MiniBrowser reported no first paint in some run', FIGURES.paint.goal);
  else ratioRow(FIGURES.paint.name, appPaint, mbPaint, 'MiniBrowser', 1.0);
  if (floorPaint && mbPaint) {
    boundRow('start → first paint, bare WebKit host (what bounds it)', floorPaint, mbPaint, 'MiniBrowser');
  }

  const states = new Set(app.map((r) => r.dashboardState));
  const dashboard = values(app, (r) => r.dashboardMs, 'ms');
  if (!dashboard || !mbPaint) {
    notMeasured(FIGURES.dashboard.name, `the dashboard showed ${[...states].join(', ')}`, FIGURES.dashboard.goal);
  } else {
    ratioRow(FIGURES.dashboard.name, dashboard, mbPaint, 'MiniBrowser first paint', 1.5);
  }

  const pss = (runs: StartRun[]): Sample => ({ values: runs.map((r) => r.pssMb), unit: 'MB' });
  const rss = (runs: StartRun[]): Sample => ({ values: runs.map((r) => r.rssMb), unit: 'MB' });
  ratioRow(FIGURES.pss.name, pss(app), pss(miniBrowser), 'MiniBrowser, same page', 0.9);
  boundRow('PSS, bare WebKit host on the same page (what bounds it)', pss(floor), pss(miniBrowser), 'MiniBrowser');
  // PSS shares a library's pages among every program mapping it, other
  // people's WebKit processes on this machine too; RSS does not move with them.
  boundRow('RSS sum, same comparison (other programs cannot move it)', rss(app), rss(miniBrowser), 'MiniBrowser');
  boundRow('RSS sum, bare WebKit host (what bounds it)', rss(floor), rss(miniBrowser), 'MiniBrowser');
}

/**
 * The requests a visit made, as the server logged them, sent again straight
 * from here one after another: the server's and the loopback's share of a
 * route change. Gives the time in ms.
 */
async function replay(demo: DemoServer, since: number, token: string): Promise<number> {
  const requests = (await demo.log({ since })).filter((r) => r.method === 'GET');
  const t0 = performance.now();
  for (const request of requests) {
    await (await fetch(`${demo.origin}${request.url}`, { headers: { Authorization: `Bearer ${token}` } })).text();
  }
  return performance.now() - t0;
}

interface Rounds {
  routes: string[];
  /** PSS in MB after VISITS rounds and after LONG_VISITS rounds. */
  pssAtVisits: number;
  pssAtLong: number | undefined;
  /** Why the rounds after VISITS ended early. */
  stalled: string | undefined;
}

/**
 * Every screen LONG_VISITS times in one window: memory after the first
 * round, round VISITS and the last, and route timings of the first VISITS
 * rounds. Undefined when the app did not open signed in.
 */
async function visitEveryScreen(
  driver: Driver,
  launcher: string,
  demo: DemoServer,
  token: string,
): Promise<Rounds | undefined> {
  const session = await appSession(driver, launcher);
  try {
    const { pid } = await readStamp(launcher);
    const first = await settled(session);
    if (first === 'no-frame' || first === 'timeout') {
      notMeasured(FIGURES.leak.name, `the app did not open signed in (${first})`, FIGURES.leak.goal);
      for (const route of LIST_ROUTES) notMeasured(FIGURES.route(route).name, 'not signed in', FIGURES.route(route).goal);
      return undefined;
    }
    const sidebar = await session.execute<string[]>(SIDEBAR_ROUTES);
    const routes = [...new Set([...sidebar, ...CARD_ROUTES])];
    const visits = new Map<string, Visit[]>(routes.map((route) => [route, []]));
    const replays = new Map<string, number[]>(LIST_ROUTES.map((route) => [route, []]));
    const pss: string[] = [];
    let firstPss = 0;
    let tenthPss = 0;
    let pssAtVisits = 0;
    let pssAtLong = 0;
    let firstNodes = 0;
    let nodesAtVisits = 0;
    let stalled: string | undefined;
    for (let round = 1; round <= LONG_VISITS && !stalled; round++) {
      for (const route of routes) {
        if (round > VISITS) {
          // Only the memory is looked at after round VISITS; a screen that
          // no longer settles ends the rounds rather than the benchmark's day.
          const late = await session.executeAsync<Visit>(VISIT, [route, 10000]);
          if (late.state === 'timeout') stalled = `${route} did not settle in round ${round}`;
          if (stalled) break;
          continue;
        }
        const since = await demo.mark();
        const visit = await session.executeAsync<Visit>(VISIT, [route, 10000]);
        if (round === 1) continue; // the first visit warms up
        visits.get(route)!.push(visit);
        if (visit.state === 'rows' && replays.has(route)) replays.get(route)!.push(await replay(demo, since, token));
      }
      if (round === 1 || round % 10 === 0 || round === VISITS || round === LONG_VISITS) {
        await sleep(SETTLE_MS);
        const now = measurePss(pid);
        if (round === 1) firstPss = now.pssMb;
        if (round === 10) tenthPss = now.pssMb;
        if (round === VISITS) pssAtVisits = now.pssMb;
        if (round === LONG_VISITS) pssAtLong = now.pssMb;
        if (round === 1) firstNodes = await session.execute<number>(NODE_COUNT);
        if (round === VISITS) nodesAtVisits = await session.execute<number>(NODE_COUNT);
        pss.push(`${round}: ${now.pssMb.toFixed(0)}/${now.rssMb.toFixed(0)}`);
        console.log(`  round ${round} of ${LONG_VISITS}: PSS ${now.pssMb.toFixed(0)} MB (${now.parts})`);
      }
    }
    console.log(`  PSS/RSS in MB after visit rounds ${pss.join(', ')}`);
    const lastPss = pssAtVisits;
    ratioRow(
      `${FIGURES.leak.name} (${routes.length} routes)`,
      { values: [lastPss], unit: 'MB' },
      { values: [firstPss], unit: 'MB' },
      'after the first visit',
      1.1,
    );
    // The page keeps nothing alive if its element count is back where it
    // was and the memory levels off once the engine's caches are warm.
    boundRow(
      `PSS after every screen ${VISITS} times vs after 10 times (what bounds it)`,
      { values: [lastPss], unit: 'MB' },
      { values: [tenthPss], unit: 'MB' },
      'after 10 times',
    );
    emit({
      figure: `elements in the page after every screen ${VISITS} times (what bounds it)`,
      ours: String(nodesAtVisits),
      reference: `after the first visit ${firstNodes}`,
      ratio: '—',
      goal: '—',
      met: '—',
    });
    for (const route of LIST_ROUTES) {
      routeRow(route, visits.get(route));
      const serverAlone = replays.get(route)!;
      if (serverAlone.length > 0) {
        boundRow(
          `route change → ${route}: its requests sent straight to the server (what bounds it)`,
          { values: serverAlone, unit: 'ms' },
          { values: visits.get(route)!.map((v) => v.ms), unit: 'ms' },
          'the route change',
        );
      }
    }
    const routeMs = LIST_ROUTES.flatMap((route) => visits.get(route)?.map((v) => v.ms) ?? []);
    await repaintFigures(session, routeMs);
    return { routes, pssAtVisits, pssAtLong: stalled ? undefined : pssAtLong, stalled };
  } finally {
    await session.close().catch(() => undefined);
  }
}

interface Heap {
  heapSize: number;
  objectCount: number;
}

interface BareStop {
  /** PSS in MB as measured, then once WebKit has collected the page's JavaScript garbage. */
  pss: number;
  collected: number;
  /** What the JavaScript heap held after that collection. */
  heap: Heap | undefined;
}

/** The bare host at round VISITS and LONG_VISITS; undefined where it did not get there in time. */
interface BareRounds {
  atVisits: BareStop | undefined;
  atLong: BareStop | undefined;
}

/**
 * The bare WebKit host showing the same page, taken by the page itself
 * through the same LONG_VISITS rounds of the same routes, with its PSS after
 * VISITS rounds and after LONG_VISITS rounds, as measured and again after a
 * garbage collection asked for at that moment (the host's SIGUSR1).
 */
async function bareHostThroughRounds(pages: PageServer, launcher: string, routes: string[]): Promise<BareRounds> {
  const measured: BareRounds = { atVisits: undefined, atLong: undefined };
  let reached: () => void = () => undefined;
  const done = new Promise<void>((resolve) => (reached = resolve));
  const stops = [1, VISITS, LONG_VISITS].join(',');
  const query = new URLSearchParams({ visits: String(LONG_VISITS), stops, routes: routes.join(',') });
  const child = spawn(launcher, ['page-collecting', `${pages.url}?${query}`], { stdio: ['ignore', 'pipe', 'ignore'] });
  // The host prints "collected <JSON>" once the web process has collected.
  let collectedLine: ((heap: Heap | undefined) => void) | undefined;
  createInterface({ input: child.stdout! }).on('line', (line) => {
    if (!line.startsWith('collected ')) return;
    const heap = JSON.parse(line.slice('collected '.length)) as Partial<Heap>;
    collectedLine?.(typeof heap.heapSize === 'number' && typeof heap.objectCount === 'number' ? (heap as Heap) : undefined);
  });
  let pid: number | undefined;
  pages.onRound = async (round) => {
    pid ??= (await readStamp(launcher)).pid;
    await sleep(SETTLE_MS);
    const now = measurePss(pid);
    let timer: NodeJS.Timeout | undefined;
    const heapAfter = new Promise<Heap | undefined>((resolve) => {
      collectedLine = resolve;
      timer = setTimeout(() => resolve(undefined), 10000);
    });
    process.kill(pid, 'SIGUSR1');
    const heap = await heapAfter;
    clearTimeout(timer);
    await sleep(SETTLE_MS);
    const collected = measurePss(pid);
    const heapText = heap ? `; JavaScript heap ${(heap.heapSize / 1048576).toFixed(1)} MB, ${heap.objectCount} objects` : '';
    console.log(
      `  bare host, round ${round} of ${LONG_VISITS}: PSS ${now.pssMb.toFixed(0)} MB (${now.parts}); ` +
        `after a collection ${collected.pssMb.toFixed(0)} MB (${collected.parts})${heapText}`,
    );
    const stop = { pss: now.pssMb, collected: collected.pssMb, heap };
    if (round === VISITS) measured.atVisits = stop;
    if (round === LONG_VISITS) {
      measured.atLong = stop;
      reached();
    }
  };
  try {
    // A screen that never settles holds the page 10 s: give up well before that pace.
    // The timer is cleared once the rounds are done, or it would hold the benchmark open.
    let timer: NodeJS.Timeout | undefined;
    const late = new Promise<void>((resolve) => (timer = setTimeout(resolve, LONG_VISITS * routes.length * 1000 + 30000)));
    await Promise.race([done, late]);
    clearTimeout(timer);
  } finally {
    pages.onRound = undefined;
    await stopChild(child);
  }
  return measured;
}

function roundsRows(app: Rounds, bare: BareRounds): void {
  const mb = (value: number): Sample => ({ values: [value], unit: 'MB' });
  const figure = `PSS after every screen ${VISITS} times vs a bare WebKit host through the same rounds`;
  if (!bare.atVisits) notMeasured(figure, 'the bare host did not get through the rounds in time', '≤ 1.05×');
  else ratioRow(figure, mb(app.pssAtVisits), mb(bare.atVisits.pss), 'bare WebKit host', 1.05);
  const flat = `PSS after every screen ${LONG_VISITS} times vs after ${VISITS} times (flat)`;
  if (app.pssAtLong === undefined) return notMeasured(flat, app.stalled ?? 'the rounds ended early', '≤ 1.05×');
  ratioRow(flat, mb(app.pssAtLong), mb(app.pssAtVisits), `after ${VISITS} times`, 1.05);
  // The bare host shows the same page through the same rounds: what it
  // gains from round VISITS to LONG_VISITS is the engine's and the page's,
  // with nothing of the app's host in it. Measured as the app is, its
  // figure depends on where the garbage collector's cycle stands; after a
  // collection it shows what the page and the engine really keep, and the
  // JavaScript heap then shows whether the page's own objects are among it.
  if (!bare.atVisits || !bare.atLong) return;
  const [at, long] = [bare.atVisits, bare.atLong];
  boundRow(`${flat}: the bare WebKit host through the same rounds (what bounds it)`, mb(long.pss), mb(at.pss), `after ${VISITS} times`);
  boundRow(`${flat}: the bare WebKit host, each after a garbage collection (what bounds it)`, mb(long.collected), mb(at.collected), `after ${VISITS} times`);
  if (at.heap && long.heap) {
    boundRow(
      `JavaScript heap of the bare host after a collection, ${LONG_VISITS} vs ${VISITS} times (what the page keeps)`,
      mb(long.heap.heapSize / 1048576),
      mb(at.heap.heapSize / 1048576),
      `after ${VISITS} times (${at.heap.objectCount} objects; now ${long.heap.objectCount})`,
    );
  }
  boundRow(`PSS after every screen ${LONG_VISITS} times vs the bare WebKit host through the same rounds`, mb(app.pssAtLong), mb(long.pss), 'bare WebKit host');
}

/**
 * CLICKS screens clicked through faster than the server answers (latency on
 * every request), each left before its answer: the requests the server still
 * answered, beside the GETs of the one screen left shown plus any write. A
 * request whose connection the app closed is logged as 499 and not answered.
 */
async function quickClicks(driver: Driver, launcher: string, demo: DemoServer): Promise<void> {
  const figure = `requests the server answered while ${CLICKS} screens were clicked through, each left before its answer (${CLICK_LATENCY_MS} ms latency)`;
  const goal = 'only the shown screen\'s + writes';
  const session = await appSession(driver, launcher);
  try {
    await readStamp(launcher);
    const first = await settled(session);
    if (first === 'no-frame' || first === 'timeout') return notMeasured(figure, `the app did not open signed in (${first})`, goal);
    const sidebar = await session.execute<string[]>(SIDEBAR_ROUTES);
    const routes = [...new Set([...sidebar, ...CARD_ROUTES])];
    await demo.latency(CLICK_LATENCY_MS);
    const since = await demo.mark();
    let lastShown = since;
    const clicked: string[] = [];
    for (let click = 0; click < CLICKS; click++) {
      if (click === CLICKS - 1) {
        // What the screens left so far sent is in the log by now.
        await sleep(50);
        lastShown = await demo.mark();
      }
      const route = routes[(click + 1) % routes.length];
      clicked.push(route);
      await session.execute(`location.hash = '#/' + arguments[0];`, [route]);
      await sleep(CLICK_EVERY_MS);
    }
    await settled(session);
    await sleep(CLICK_LATENCY_MS + SETTLE_MS / 2); // every request left behind has ended
    const log = await demo.log({ since });
    const answered = log.filter((r) => r.status !== 499).length;
    const needed = log.filter((r) => r.method !== 'GET' || r.seq > lastShown).length;
    if (answered > needed) {
      // Beside the table: which requests the screens left behind still had answered.
      console.error(`  ${figure}: clicked ${clicked.join(', ')}; answered:`);
      for (const r of log.filter((r) => r.status !== 499)) {
        const shown = r.method !== 'GET' || r.seq > lastShown ? ' (screen shown or write)' : '';
        console.error(`    #${r.seq} ${r.method} ${r.url} ${r.status ?? 'no answer'}${shown}`);
      }
    }
    emit({
      figure,
      ours: `${answered} of ${log.length} sent`,
      reference: `${needed} (GETs of the screen shown + writes)`,
      ratio: needed > 0 ? `${(answered / needed).toFixed(2)}×` : '—',
      goal,
      met: answered <= needed ? 'yes' : 'no',
    });
  } finally {
    await demo.latency(0).catch(() => undefined);
    await session.close().catch(() => undefined);
  }
}

function routeRow(route: string, visits: Visit[] | undefined): void {
  const { name, goal } = FIGURES.route(route);
  if (!visits) return notMeasured(name, 'the page registers no such route', goal);
  const states = new Map<string, number>();
  for (const visit of visits) states.set(visit.state, (states.get(visit.state) ?? 0) + 1);
  if (!visits.every((visit) => settledWithData(visit.state))) {
    const seen = [...states].map(([state, count]) => `${state} ${count}×`).join(', ');
    return notMeasured(name, `not every visit showed its data (${seen})`, goal);
  }
  limitRow(name, { values: visits.map((v) => v.ms), unit: 'ms' }, ROUTE_GOAL_MS);
}

/** The app, then the bare host, through the rounds of every screen. */
async function rounds(
  driver: Driver,
  appLauncher: string,
  floorLauncher: string,
  pages: PageServer,
  demo: DemoServer,
  token: string,
): Promise<void> {
  const app = await visitEveryScreen(driver, appLauncher, demo, token);
  if (app) roundsRows(app, await bareHostThroughRounds(pages, floorLauncher, app.routes));
}

export async function screenFigures(driver: Driver, setup: ScreenSetup): Promise<void> {
  const why = !setup.pageDir
    ? 'no page build (<build>/ui/dist) to show'
    : !existsSync(setup.miniBrowser)
      ? `no MiniBrowser at ${setup.miniBrowser}`
      : undefined;
  if (why) {
    for (const figure of [FIGURES.paint, FIGURES.dashboard, FIGURES.pss, FIGURES.leak]) notMeasured(figure.name, why, figure.goal);
    for (const route of LIST_ROUTES) notMeasured(FIGURES.route(route).name, why, FIGURES.route(route).goal);
    return;
  }
  const demo = await DemoServer.start(setup.baseUrl);
  const token = await crmToken(demo.origin);
  const pages = await startPageServer(setup.pageDir!, demo.origin, token);
  try {
    await signIn(driver, setup.app);
    const appLauncher = await stampedLauncher(setup.work, setup.app);
    if (setup.part === 'clicks') return await quickClicks(driver, appLauncher, demo);
    const floorLauncher = await stampedLauncher(setup.work, setup.floor);
    if (setup.part === 'rounds') return await rounds(driver, appLauncher, floorLauncher, pages, demo, token);
    const mbLauncher = await stampedLauncher(setup.work, setup.miniBrowser);
    const app: StartRun[] = [];
    const miniBrowser: StartRun[] = [];
    const floor: StartRun[] = [];
    for (let run = 0; run <= RUNS; run++) {
      const a = await startApp(driver, appLauncher);
      const m = await startOther(pages, mbLauncher, []);
      const f = await startOther(pages, floorLauncher, ['page']);
      if (run > 0) {
        app.push(a);
        miniBrowser.push(m);
        floor.push(f);
      }
    }
    // The stand-in bridge must have been used, or the others showed the sign-in screen.
    console.log(`  stand-in bridge served: ${[...pages.served].map(([c, n]) => `${c} ${n}×`).join(', ') || 'nothing'}`);
    console.log(`  PSS/RSS by process, MB, last run: app: ${app.at(-1)?.parts}; MiniBrowser: ${miniBrowser.at(-1)?.parts}; bare host: ${floor.at(-1)?.parts}`);
    startRows(app, miniBrowser, floor);
    if (setup.part === 'all') {
      await quickClicks(driver, appLauncher, demo);
      await rounds(driver, appLauncher, floorLauncher, pages, demo, token);
    }
  } finally {
    pages.close();
    await demo.stop();
  }
}
