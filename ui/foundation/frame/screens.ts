// What each screen of the route table shows. A screen not built yet shows a
// placeholder with its title; each screen's own module takes its place here.

import type { Component } from 'svelte';
import BillingPage from '../../admin/BillingPage.svelte';
import FeedsPage from '../../admin/FeedsPage.svelte';
import OfficesPage from '../../admin/OfficesPage.svelte';
import ProfilePage from '../../admin/ProfilePage.svelte';
import RolesPage from '../../admin/RolesPage.svelte';
import SettingsPage from '../../admin/SettingsPage.svelte';
import TeamPage from '../../admin/TeamPage.svelte';
import AnalyticsPage from '../../analytics/AnalyticsPage.svelte';
import DashboardPage from '../../analytics/DashboardPage.svelte';
import ObjectCardPage from '../../listings/ObjectCardPage.svelte';
import ObjectsPage from '../../listings/ObjectsPage.svelte';
import CallsPage from '../../pipeline/CallsPage.svelte';
import ClientCardPage from '../../pipeline/ClientCardPage.svelte';
import ClientsPage from '../../pipeline/ClientsPage.svelte';
import DealsPage from '../../pipeline/DealsPage.svelte';
import LeadCardPage from '../../pipeline/LeadCardPage.svelte';
import LeadsPage from '../../pipeline/LeadsPage.svelte';
import TasksPage from '../../pipeline/TasksPage.svelte';
import type { ScreenId } from './routes';

/** Every screen gets the record id (null unless it is a card). */
export interface ScreenProps {
  id: number | null;
}

export interface ScreenView {
  title: string;
  component?: Component<ScreenProps>;
}

export const SCREENS: Readonly<Record<ScreenId, ScreenView>> = {
  dashboard: { title: 'Дашборд', component: DashboardPage },
  objects: { title: 'Объекты', component: ObjectsPage },
  object: { title: 'Объект', component: ObjectCardPage },
  leads: { title: 'Заявки', component: LeadsPage },
  lead: { title: 'Заявка', component: LeadCardPage },
  clients: { title: 'Клиенты', component: ClientsPage },
  client: { title: 'Клиент', component: ClientCardPage },
  tasks: { title: 'Задачи', component: TasksPage },
  deals: { title: 'Сделки', component: DealsPage },
  calls: { title: 'Звонки', component: CallsPage },
  analytics: { title: 'Аналитика', component: AnalyticsPage },
  team: { title: 'Команда', component: TeamPage },
  offices: { title: 'Офисы', component: OfficesPage },
  roles: { title: 'Роли и права', component: RolesPage },
  feeds: { title: 'Фиды для площадок', component: FeedsPage },
  settings: { title: 'Настройки', component: SettingsPage },
  billing: { title: 'Тариф', component: BillingPage },
  profile: { title: 'Профиль', component: ProfilePage },
};
