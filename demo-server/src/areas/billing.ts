// Plans, the subscription and the checkout. Paying happens on a small page of
// this server that the system browser opens; it then sends the user back.
import type { App } from "../app.ts";
import { conflict, notFound, unprocessable } from "../http/errors.ts";
import { ok, type Reply } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { int, obj, refine, str } from "../http/validate.ts";
import { requirePermission } from "./people.ts";

const checkoutBody = obj({
  planCode: str(),
  months: int(1, 12),
  returnUrl: refine(str(), (u) => /^https?:\/\/[^\s]+$/.test(u), "ожидался адрес http(s)"),
});

function subscription(app: App) {
  const sub = app.store.data.subscription;
  if (!sub) return null;
  const plan = app.store.data.plans.find((p) => p.code === sub.planCode);
  return {
    planCode: sub.planCode,
    planName: plan?.name ?? null,
    status: sub.status,
    priceMonthlyRub: plan?.priceMonthlyRub ?? null,
    currentPeriodEnd: sub.currentPeriodEnd,
    trialEndsAt: sub.trialEndsAt,
  };
}

function html(body: string): Reply {
  const page = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Оплата — Velmar</title>
<style>body{font-family:sans-serif;max-width:480px;margin:60px auto;color:#0f172a}a.btn{display:inline-block;padding:10px 18px;background:#2563eb;color:#fff;border-radius:8px;text-decoration:none}</style>
</head><body>${body}</body></html>`;
  return { status: 200, bytes: Buffer.from(page, "utf8"), contentType: "text/html; charset=utf-8" };
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export const billingRoutes = [
  route({ method: "GET", path: "/api/v1/billing/plans", permission: "billing.view", handle: ({ app }) => ok(app.store.data.plans.map((p) => ({ ...p }))) }),
  route({ method: "GET", path: "/api/v1/billing/subscription", permission: "billing.view", handle: ({ app }) => ok(subscription(app)) }),
  route({
    method: "POST",
    path: "/api/v1/billing/checkout",
    body: checkoutBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "billing.change_plan");
      const plan = app.store.data.plans.find((p) => p.code === body.planCode);
      if (!plan) throw unprocessable(`Поле «planCode»: тарифа «${body.planCode}» нет`);
      const current = app.store.data.subscription;
      const currentPlan = app.store.data.plans.find((p) => p.code === current?.planCode);
      if (current && current.planCode === plan.code && current.status === "Active") throw conflict("Этот тариф уже подключён");
      if (current && current.planCode === plan.code && current.status === "Trialing") {
        throw conflict(`Тариф «${plan.name}» уже подключён на пробный период; оплатить его можно после окончания пробного периода.`);
      }
      if (currentPlan && plan.priceMonthlyRub < currentPlan.priceMonthlyRub) {
        return ok({ message: `Переход на тариф «${plan.name}» начнётся со следующего расчётного периода.` });
      }
      const checkout = { id: app.store.nextId("checkout"), planCode: plan.code, months: body.months, returnUrl: body.returnUrl, paid: false };
      app.store.data.checkouts.push(checkout);
      return ok({ confirmationUrl: `${app.origin}/pay/${checkout.id}` });
    },
  }),
  route({
    method: "GET",
    path: "/pay/:id",
    public: true,
    handle({ app, params }) {
      const checkout = app.store.data.checkouts.find((c) => c.id === params.id);
      const plan = app.store.data.plans.find((p) => p.code === checkout?.planCode);
      if (!checkout || !plan) throw notFound("Платёж не найден");
      if (checkout.paid) return html(`<h1>Оплачено</h1><p>Тариф «${escapeHtml(plan.name)}» подключён.</p>`);
      const total = plan.priceMonthlyRub * checkout.months;
      return html(
        `<h1>Оплата тарифа «${escapeHtml(plan.name)}»</h1><p>${checkout.months} мес. — ${total.toLocaleString("ru-RU")} ₽</p>` +
          `<p>Это демонстрационная страница: деньги не списываются.</p><a class="btn" href="/pay/${checkout.id}/confirm">Оплатить</a>`,
      );
    },
  }),
  // Where the payment page sends the browser back in demo and test builds.
  route({
    method: "GET",
    path: "/billing/return",
    public: true,
    handle: () =>
      html(
        `<h1>Оплата завершена</h1><p>Можно закрыть эту вкладку и вернуться в приложение Velmar: ` +
          `новый тариф виден в разделе «Тариф».</p>`,
      ),
  }),
  route({
    method: "GET",
    path: "/pay/:id/confirm",
    public: true,
    handle({ app, params }) {
      const checkout = app.store.data.checkouts.find((c) => c.id === params.id);
      if (!checkout) throw notFound("Платёж не найден");
      if (!checkout.paid) {
        checkout.paid = true;
        const end = new Date(Date.now() + checkout.months * 30 * 86400000).toISOString();
        app.store.data.subscription = { planCode: checkout.planCode, status: "Active", currentPeriodEnd: end, trialEndsAt: null };
      }
      return { status: 302, headers: { Location: checkout.returnUrl }, json: { detail: "Оплачено" } };
    },
  }),
];
