import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer, type RouteHandler } from '../../foundation/testing/fakeServer';
import BillingPage from './BillingPage.svelte';

const PLANS = [
  { code: 'agency', name: 'Агентство', priceMonthlyRub: 9990, sortOrder: 3 },
  { code: 'start', name: 'Старт', priceMonthlyRub: 1990, sortOrder: 1 },
  { code: 'pro', name: 'Профи', priceMonthlyRub: 4990, sortOrder: 2 },
];
const TRIAL = {
  planCode: 'pro',
  planName: 'Профи',
  status: 'Trialing',
  priceMonthlyRub: 4990,
  currentPeriodEnd: '2027-01-10T00:00:00Z',
  trialEndsAt: '2027-01-10T00:00:00Z',
};

function server(routes: Record<string, RouteHandler> = {}, opener: (url: string) => unknown = () => null) {
  return fakeServer(
    {
      'GET /api/v1/billing/plans': () => PLANS,
      'GET /api/v1/billing/subscription': () => TRIAL,
      ...routes,
    },
    { 'plugin:opener|open_url': (args) => opener(String(args.url)) },
  );
}

const errorLine = () => document.querySelector('.error')?.textContent ?? '';
const successLine = () => document.querySelector('.success')?.textContent ?? '';
const cards = () => Array.from(document.querySelectorAll('.grid > .card')) as HTMLElement[];

describe('billing screen', () => {
  it('loads plans then the subscription and shows both', async () => {
    const fake = server();
    render(BillingPage, {});
    await screen.findByText('Текущая подписка');

    expect(fake.requests()).toEqual(['GET /api/v1/billing/plans', 'GET /api/v1/billing/subscription']);
    expect(screen.getByText('Пробный период', { selector: '.badge' })).toHaveClass('muted');
    expect(screen.getByText('4 990 ₽ / мес')).toBeInTheDocument();
    expect(document.querySelector('.notice')).toHaveTextContent('Пробный период до 10.01.2027');
    expect(cards().map((c) => c.firstElementChild?.textContent)).toEqual(['Старт', 'Профи', 'Агентство']);
    expect(within(cards()[1]!).getByRole('button', { name: 'Текущий тариф' })).toBeDisabled();
    expect(within(cards()[0]!).getByRole('button', { name: 'Перейти' })).toBeEnabled();
  });

  it('shows a failed plan list and every plan offers "Перейти" without a subscription', async () => {
    server({ 'GET /api/v1/billing/subscription': failWith('нет доступа') });
    render(BillingPage, {});
    await screen.findByText('Доступные тарифы');
    expect(screen.queryByText('Текущая подписка')).toBeNull();
    expect(errorLine()).toBe('');
    expect(screen.getAllByRole('button', { name: 'Перейти' })).toHaveLength(3);
  });

  it('shows the plans failure and still the subscription', async () => {
    server({ 'GET /api/v1/billing/plans': failWith('Ошибка 500') });
    render(BillingPage, {});
    await screen.findByText('Текущая подписка');
    expect(errorLine()).toBe('Ошибка 500');
    expect(cards()).toHaveLength(0);
  });

  it.each([
    ['a payment page', () => ({ confirmationUrl: 'https://pay.example/7' }), ['https://pay.example/7'], 'Открыта страница оплаты в браузере.', ''],
    ['the server message', () => ({ message: 'Со следующего периода' }), [], 'Со следующего периода', ''],
    ['neither', () => ({}), [], 'Заявка на смену тарифа принята.', ''],
    ['a refusal', failWith('Недостаточно прав'), [], '', 'Недостаточно прав'],
    ['a non-http address', () => ({ confirmationUrl: 'file:///usr/bin/xterm' }), [], '', 'Недопустимый адрес ссылки'],
  ])('checkout answered with %s', async (_name, answer, opened, success, error) => {
    const user = userEvent.setup();
    const urls: string[] = [];
    const fake = server({ 'POST /api/v1/billing/checkout': answer }, (url) => urls.push(url));
    render(BillingPage, {});
    await screen.findByText('Текущая подписка');

    await user.click(within(cards()[2]!).getByRole('button', { name: 'Перейти' }));
    await waitFor(() => expect(successLine() + errorLine()).not.toBe(''));
    expect(JSON.stringify(fake.bodyOf('POST /api/v1/billing/checkout'))).toMatch(/^\{"planCode":"agency","months":1,"returnUrl":/);
    expect(urls).toEqual(opened);
    expect(successLine()).toBe(success);
    expect(errorLine()).toBe(error);
  });

  it('reads "…" and is disabled while its checkout runs', async () => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    server({ 'POST /api/v1/billing/checkout': () => answer.promise });
    render(BillingPage, {});
    await screen.findByText('Текущая подписка');
    await user.click(within(cards()[0]!).getByRole('button', { name: 'Перейти' }));
    expect(within(cards()[0]!).getByRole('button', { name: '…' })).toBeDisabled();
    answer.resolve({});
    await within(cards()[0]!).findByRole('button', { name: 'Перейти' });
  });
});
