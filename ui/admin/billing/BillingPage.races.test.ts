// The billing screen with a checkout held back: one payment page per press.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import { fakeServer } from '../../foundation/testing/fakeServer';
import BillingPage from './BillingPage.svelte';

const PLANS = [{ code: 'agency', name: 'Агентство', priceMonthlyRub: 9990, sortOrder: 1 }];
const CHECKOUT = 'POST /api/v1/billing/checkout';

describe('billing: a checkout held back', () => {
  it('"Перейти" is disabled while its checkout runs: a second press sends nothing and opens nothing', async () => {
    const server = fakeServer(
      {
        'GET /api/v1/billing/plans': () => PLANS,
        'GET /api/v1/billing/subscription': () => null,
        [CHECKOUT]: () => ({ confirmationUrl: 'https://pay.example/1' }),
      },
      { 'plugin:opener|open_url': () => null },
    );
    render(BillingPage, {});
    const card = (await screen.findByText('Агентство')).closest('.card') as HTMLElement;

    const checkout = server.hold(CHECKOUT);
    const go = within(card).getByRole('button', { name: 'Перейти' });
    await fireEvent.click(go);
    expect(go).toBeDisabled();
    await fireEvent.click(go);
    await checkout.releaseAll();
    await waitFor(() => expect(go).toBeEnabled());
    expect(server.requests().filter((r) => r === CHECKOUT)).toEqual([CHECKOUT]);
    expect(server.host.callsOf('plugin:opener|open_url')).toHaveLength(1);
  });
});
