import { mount } from 'svelte';
import App from './frame/App.svelte';
import './theme/theme.css';

const container = document.getElementById('app');
if (container) mount(App, { target: container });
