// What bounds a route change in this display: a repaint of the whole window.
// Under Xvfb the web view paints without compositing, in software, on the web
// process's main thread, so a bridge answer that arrives meanwhile waits for
// the paint to end. Both are measured in the app's own window, on a screen
// already shown: the repaint is forced by a text colour change that moves no
// box, and the bridge call is the member list every list screen loads.
import type { Session } from '../src/webdriver.ts';
import { describe, median, type Sample } from './stats.ts';
import { boundRow, emit, notMeasured } from './table.ts';

const ROUNDS = 15;

/**
 * Runs in the page. For each round: optionally forces a full repaint, then
 * times the main thread's longest busy stretch over the next 80 ms (a message
 * loop records the gaps between its turns) and, in "call" mode, the bridge's
 * answer to GET /api/v1/team. Arguments: mode, rounds, callback.
 */
const PROBE = `
  const [mode, rounds, done] = arguments;
  const busy = [], calls = [];
  const repaint = mode !== 'idle-call';
  const call = () => window.webkit.messageHandlers.velmar.postMessage(
    JSON.stringify({ cmd: 'api_request', args: { method: 'GET', path: '/api/v1/team' } }));
  const round = async (i) => {
    let longest = 0, last = performance.now(), probing = true;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (probing) channel.port2.postMessage(0);
    };
    if (repaint) document.body.style.color = i % 2 ? '#101828' : '#101829';
    channel.port2.postMessage(0);
    const t0 = performance.now();
    if (mode !== 'paint') await call();
    const callMs = performance.now() - t0;
    await new Promise((r) => setTimeout(r, 80));
    probing = false;
    busy.push(longest);
    calls.push(callMs);
    await new Promise((r) => setTimeout(r, 120));
  };
  (async () => {
    try {
      for (let i = 0; i < rounds; i++) await round(i);
      document.body.style.color = '';
      done({ busy, calls });
    } catch (e) {
      done({ error: String(e) });
    }
  })();`;

interface Probe {
  busy?: number[];
  calls?: number[];
  error?: string;
}

const ms = (values: number[] | undefined): Sample => ({ values: values ?? [], unit: 'ms' });

/** Adds the repaint rows under the route changes; `routeMs` are every list screen's route changes. */
export async function repaintFigures(session: Session, routeMs: number[]): Promise<void> {
  const paintName = 'one full repaint of the window: page main thread busy (what bounds the route changes)';
  const callName = 'api_request GET /api/v1/team as a full repaint starts (what bounds the route changes)';
  const probe = (mode: string) =>
    session.executeAsync<Probe>(PROBE, [mode, ROUNDS]).catch((e: unknown): Probe => ({ error: String(e) }));
  const paint = await probe('paint');
  const during = await probe('call');
  const idle = await probe('idle-call');
  if (!paint.busy?.length) {
    notMeasured(paintName, paint.error ?? 'no rounds', '—');
  } else {
    // Not paired run by run: set beside the route changes of every list screen.
    const routes = routeMs.length > 0;
    emit({
      figure: paintName,
      ours: describe(ms(paint.busy)),
      reference: routes ? `every list route change ${describe(ms(routeMs))}` : '—',
      ratio: routes ? `${(median(paint.busy) / median(routeMs)).toFixed(2)}×` : '—',
      goal: '—',
      met: '—',
    });
  }
  if (!during.calls?.length || !idle.calls?.length) {
    notMeasured(callName, during.error ?? idle.error ?? 'no rounds', '—');
  } else {
    boundRow(callName, ms(during.calls), ms(idle.calls), 'the same call with nothing to paint');
  }
}
