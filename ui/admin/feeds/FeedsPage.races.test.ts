// The feeds screen with answers held back: the token is replaced once per
// press, and the overview on screen is the one asked for last.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeServer } from '../../foundation/testing/fakeServer';
import FeedsPage from './FeedsPage.svelte';

const overview = (token: string) => ({
  totalActive: 1,
  platforms: [{ code: 'avito', label: 'Авито', inFeedCount: 1, feedUrl: `http://127.0.0.1:8787/feeds/${token}/avito.xml` }],
});
const OVERVIEW = 'GET /api/v1/feeds';
const ROTATE = 'POST /api/v1/feeds/rotate';
const CHECK = 'POST /api/v1/feeds/validate?platform=avito';

afterEach(() => vi.restoreAllMocks());

describe('feeds: answers out of order', () => {
  it.each([
    ['"Обновить токен"', () => screen.getByRole('button', { name: 'Обновить токен' }), ROTATE],
    ['"Проверить"', () => screen.getByRole('button', { name: 'Проверить' }), CHECK],
  ])('%s is disabled while it runs: a second press asks nothing and sends nothing', async (_, button, key) => {
    const ask = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const server = fakeServer({ [OVERVIEW]: () => overview('t1'), [ROTATE]: () => null, [CHECK]: () => ({ validCount: 1, errorCount: 0 }) });
    render(FeedsPage, { id: null });
    await screen.findByText(/t1\/avito\.xml/);

    const held = server.hold(key);
    const pressed = button();
    await fireEvent.click(pressed);
    expect(pressed).toBeDisabled();
    await fireEvent.click(pressed);
    await held.releaseAll();
    await waitFor(() => expect(pressed).toBeEnabled());
    expect(server.requests().filter((r) => r === key)).toEqual([key]);
    expect(ask.mock.calls.length).toBe(key === ROTATE ? 1 : 0);
  });

  it('a rotation during the first load: the first overview never lands after the new one', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    let token = 't1';
    const server = fakeServer({
      [OVERVIEW]: () => overview(token),
      [ROTATE]: () => {
        token = 't2';
        return null;
      },
    });
    const first = server.hold(OVERVIEW);
    render(FeedsPage, { id: null });
    await waitFor(() => expect(first.count).toBe(1));

    await fireEvent.click(screen.getByRole('button', { name: 'Обновить токен' }));
    await waitFor(() => expect(first.count).toBe(2));
    await first.release(1);
    await first.release();
    expect(screen.getByText(/t2\/avito\.xml/)).toBeInTheDocument();
    expect(screen.queryByText(/t1\/avito\.xml/)).toBeNull();
  });
});
