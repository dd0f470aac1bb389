import { describe, expect, it } from 'vitest';
import { checkoutBody, checkoutOutcome, plansInOrder, subscriptionPlanName } from './billing';

describe('billing builders', () => {
  it('orders the plans by sortOrder', () => {
    const plans = [3, 1, 2].map((sortOrder) => ({ code: `p${sortOrder}`, name: '', priceMonthlyRub: 0, sortOrder }));
    expect(plansInOrder(plans).map((p) => p.code)).toEqual(['p1', 'p2', 'p3']);
    expect(plansInOrder(null)).toEqual([]);
  });

  it('sends the checkout body in its order with one month', () => {
    expect(JSON.stringify(checkoutBody('pro', 'https://cab.example.ru/billing'))).toBe(
      '{"planCode":"pro","months":1,"returnUrl":"https://cab.example.ru/billing"}',
    );
  });

  it.each([
    [{ confirmationUrl: 'https://pay.example/1', message: 'x' }, { kind: 'open', url: 'https://pay.example/1' }],
    [{ confirmationUrl: '', message: 'Со следующего периода' }, { kind: 'accepted', text: 'Со следующего периода' }],
    [{}, { kind: 'accepted', text: 'Заявка на смену тарифа принята.' }],
    [null, { kind: 'accepted', text: 'Заявка на смену тарифа принята.' }],
  ])('checkout answer %j', (answer, outcome) => {
    expect(checkoutOutcome(answer)).toEqual(outcome);
  });

  it.each([
    [{ planCode: 'pro', planName: 'Профи' }, 'Профи'],
    [{ planCode: 'pro', planName: null }, 'pro'],
    [{ planCode: '', planName: null }, '—'],
  ])('plan name of %j', (subscription, name) => {
    expect(subscriptionPlanName(subscription)).toBe(name);
  });
});
