// The billing screen: plans, the subscription, and the checkout.

import type { LabelTable } from '../../foundation';

export const SUBSCRIPTION_STATUSES = {
  Trialing: 'Пробный период',
  Active: 'Активна',
  PastDue: 'Просрочена',
  Grace: 'Льготный период',
  Suspended: 'Приостановлена',
  Canceled: 'Отменена',
  Expired: 'Истекла',
} as const satisfies LabelTable;

export interface Plan {
  code: string;
  name: string;
  priceMonthlyRub: number | null;
  sortOrder: number;
}

export interface Subscription {
  planCode: string;
  planName?: string | null;
  status?: string | null;
  priceMonthlyRub?: number | null;
  currentPeriodEnd?: string | null;
  trialEndsAt?: string | null;
}

export interface CheckoutAnswer {
  confirmationUrl?: string | null;
  message?: string | null;
}

export const billingPaths = {
  plans: '/api/v1/billing/plans',
  subscription: '/api/v1/billing/subscription',
  checkout: '/api/v1/billing/checkout',
};

/** Plan cards in ascending `sortOrder`, whatever order the answer has. */
export function plansInOrder(plans: readonly Plan[] | null | undefined): Plan[] {
  return [...(plans ?? [])].sort((a, b) => a.sortOrder - b.sortOrder);
}

/** The subscription's plan as the card names it. */
export function subscriptionPlanName(subscription: Subscription): string {
  return subscription.planName || subscription.planCode || '—';
}

export function checkoutBody(planCode: string, returnUrl: string): { planCode: string; months: number; returnUrl: string } {
  return { planCode, months: 1, returnUrl };
}

export type CheckoutOutcome = { kind: 'open'; url: string } | { kind: 'accepted'; text: string };

/** What a checkout answer asks for: the payment page to open, or the server's words. */
export function checkoutOutcome(answer: CheckoutAnswer | null | undefined): CheckoutOutcome {
  if (answer?.confirmationUrl) return { kind: 'open', url: answer.confirmationUrl };
  return { kind: 'accepted', text: answer?.message || 'Заявка на смену тарифа принята.' };
}

export const PAYMENT_PAGE_OPENED = 'Открыта страница оплаты в браузере.';
